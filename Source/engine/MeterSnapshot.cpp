#include "MeterSnapshot.h"

namespace vorlund
{

float MeterSnapshot::rmsDb (int) const noexcept { return floorDb; }
float MeterSnapshot::peakDb (int) const noexcept { return floorDb; }
float MeterSnapshot::correlation() const noexcept { return 0.0f; }
float MeterSnapshot::momentaryLufs() const noexcept { return floorDb; }
float MeterSnapshot::shortTermLufs() const noexcept { return floorDb; }
float MeterSnapshot::integratedLufs() const noexcept { return floorDb; }

void MeterSnapshot::resetPeakHold() noexcept
{
    truePeakHoldDb.store (emptyHoldDb, std::memory_order_relaxed);
    overCount.store (0);
    overActive.store (false, std::memory_order_relaxed);
}

} // namespace vorlund
