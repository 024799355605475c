#include "reporting/LoudnessPlot.h"

#include "files/OutputFile.h"
#include "reporting/Durations.h"
#include "reporting/ReportFields.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace vorlund::analyzer
{

namespace
{
constexpr double pageWidth = 1200.0;
constexpr double pageHeight = 720.0;

// The plot area inside the page.
constexpr double plotLeft = 78.0;
constexpr double plotRight = pageWidth - 28.0;
constexpr double plotTop = 84.0;
constexpr double plotBottom = pageHeight - 150.0;
constexpr double overStripHeight = 10.0; // below the time axis

constexpr const char* fontFamily = "DejaVu Sans";

struct Colour
{
    double r, g, b;
};

// An opaque paper-white page with dark ink: the same in a light or a dark
// viewer, whose own background never shows through.
constexpr Colour paper{ 0.98, 0.98, 0.97 };
constexpr Colour ink{ 0.13, 0.13, 0.15 };
constexpr Colour faintInk{ 0.42, 0.42, 0.45 };
constexpr Colour grid{ 0.86, 0.86, 0.86 };
constexpr Colour momentaryColour{ 0.55, 0.74, 0.92 };
constexpr Colour shortTermColour{ 0.09, 0.35, 0.68 };
constexpr Colour integratedColour{ 0.85, 0.42, 0.02 };
constexpr Colour targetColour{ 0.16, 0.58, 0.26 };
constexpr Colour overColour{ 0.84, 0.10, 0.12 };

void setColour (cairo_t* cr, Colour c, double alpha = 1.0) { cairo_set_source_rgba (cr, c.r, c.g, c.b, alpha); }

struct Scale
{
    double seconds = 1.0;
    double lowLufs = -60.0, highLufs = 0.0;

    double x (double t) const { return plotLeft + (plotRight - plotLeft) * std::clamp (t / seconds, 0.0, 1.0); }
    double y (double lufs) const
    {
        return plotBottom - (plotBottom - plotTop) * (lufs - lowLufs) / (highLufs - lowLufs);
    }
};

double finiteOr (double value, double fallback) { return std::isfinite (value) ? value : fallback; }

// The loudness range shown: the loudest moment and the target band on top,
// with room below for the quieter passages, 30 to 60 LU tall.
Scale scaleFor (const AnalysisResult& r, const TargetSpec& target)
{
    Scale s;
    s.seconds = std::max (r.durationSeconds(), 0.1);

    double loudest = target.lufs + target.toleranceLu;
    for (const auto& p : r.series)
        loudest = std::max ({ loudest, finiteOr (p.momentaryLufs, loudest), finiteOr (p.shortTermLufs, loudest) });
    s.highLufs = std::ceil ((loudest + 2.0) / 5.0) * 5.0;

    const double quietest =
        std::min (target.lufs - target.toleranceLu, finiteOr (r.integratedLufs, target.lufs)) - 20.0;
    s.lowLufs = std::clamp (std::floor (quietest / 5.0) * 5.0, s.highLufs - 60.0, s.highLufs - 30.0);
    return s;
}

// A step for about six to twelve time ticks.
double timeStep (double seconds)
{
    constexpr std::array<double, 16> steps{ 0.1,  0.2,  0.5,   1.0,   2.0,   5.0,   10.0,   15.0,
                                            30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0 };
    for (const auto step : steps)
        if (seconds / step <= 12.0)
            return step;
    return 7200.0;
}

juce::String timeLabel (double t, double step)
{
    if (step < 1.0)
        return juce::String (t, 1) + " s";
    const auto whole = static_cast<long long> (std::llround (t));
    if (whole < 60 && step < 60.0)
        return juce::String (whole) + " s";
    if (whole >= 3600)
        return juce::String::formatted ("%lld:%02lld:%02lld", whole / 3600, (whole / 60) % 60, whole % 60);
    return juce::String::formatted ("%lld:%02lld", whole / 60, whole % 60);
}

void text (cairo_t* cr, double x, double y, const juce::String& s, double size, bool bold = false,
           double alignRight = 0.0)
{
    cairo_select_font_face (cr, fontFamily, CAIRO_FONT_SLANT_NORMAL,
                            bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size (cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents (cr, s.toRawUTF8(), &extents);
    cairo_move_to (cr, x - alignRight * extents.x_advance, y);
    cairo_show_text (cr, s.toRawUTF8());
}

void drawAxes (cairo_t* cr, const Scale& s)
{
    cairo_set_line_width (cr, 1.0);
    for (double lufs = s.lowLufs; lufs <= s.highLufs + 1.0e-9; lufs += 5.0)
    {
        setColour (cr, grid);
        cairo_move_to (cr, plotLeft, std::round (s.y (lufs)) + 0.5);
        cairo_line_to (cr, plotRight, std::round (s.y (lufs)) + 0.5);
        cairo_stroke (cr);
        setColour (cr, faintInk);
        text (cr, plotLeft - 8.0, s.y (lufs) + 4.0, juce::String (juce::roundToInt (lufs)), 11.0, false, 1.0);
    }
    text (cr, plotLeft - 8.0, plotTop - 12.0, "LUFS", 11.0, true, 1.0);

    const auto step = timeStep (s.seconds);
    for (double t = 0.0; t <= s.seconds + 1.0e-9; t += step)
    {
        setColour (cr, grid);
        cairo_move_to (cr, std::round (s.x (t)) + 0.5, plotTop);
        cairo_line_to (cr, std::round (s.x (t)) + 0.5, plotBottom);
        cairo_stroke (cr);
        setColour (cr, faintInk);
        text (cr, s.x (t), plotBottom + overStripHeight + 18.0, timeLabel (t, step), 11.0, false, 0.5);
    }

    setColour (cr, ink);
    cairo_rectangle (cr, plotLeft + 0.5, plotTop + 0.5, plotRight - plotLeft - 1.0, plotBottom - plotTop - 1.0);
    cairo_stroke (cr);
}

void drawTargetBand (cairo_t* cr, const Scale& s, const TargetSpec& target)
{
    const auto top = s.y (target.lufs + target.toleranceLu);
    const auto bottom = s.y (target.lufs - target.toleranceLu);
    setColour (cr, targetColour, 0.16);
    cairo_rectangle (cr, plotLeft, top, plotRight - plotLeft, std::max (1.0, bottom - top));
    cairo_fill (cr);

    const double dashes[] = { 6.0, 4.0 };
    setColour (cr, targetColour);
    cairo_set_line_width (cr, 1.0);
    cairo_set_dash (cr, dashes, 2, 0.0);
    // On a pixel row, so that a one-pixel line stays sharp.
    const auto row = std::round (s.y (target.lufs)) + 0.5;
    cairo_move_to (cr, plotLeft, row);
    cairo_line_to (cr, plotRight, row);
    cairo_stroke (cr);
    cairo_set_dash (cr, nullptr, 0, 0.0);
}

// A curve through the series; silence (-infinity) breaks it.
template <typename Reading>
void drawCurve (cairo_t* cr, const Scale& s, const LoudnessSeries& series, Reading reading, Colour colour, double width)
{
    bool drawing = false;
    for (const auto& point : series)
    {
        const double lufs = reading (point);
        if (!std::isfinite (lufs))
        {
            drawing = false;
            continue;
        }
        const double y = s.y (std::max (lufs, s.lowLufs - 1.0));
        if (drawing)
            cairo_line_to (cr, s.x (point.seconds), y);
        else
            cairo_move_to (cr, s.x (point.seconds), y);
        drawing = true;
    }
    setColour (cr, colour);
    cairo_set_line_width (cr, width);
    cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke (cr);
}

void drawFinalIntegrated (cairo_t* cr, const Scale& s, double integratedLufs)
{
    if (!std::isfinite (integratedLufs))
        return;
    const double dashes[] = { 2.0, 3.0 };
    setColour (cr, integratedColour);
    cairo_set_line_width (cr, 1.5);
    cairo_set_dash (cr, dashes, 2, 0.0);
    cairo_move_to (cr, plotLeft, s.y (integratedLufs));
    cairo_line_to (cr, plotRight, s.y (integratedLufs));
    cairo_stroke (cr);
    cairo_set_dash (cr, nullptr, 0, 0.0);

    // Lettered on a patch of paper, so that no curve runs through it.
    const auto label = "Integrated " + formatNumber (integratedLufs, 1, false) + " LUFS";
    cairo_select_font_face (cr, fontFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size (cr, 12.0);
    cairo_text_extents_t extents;
    cairo_text_extents (cr, label.toRawUTF8(), &extents);
    const auto baseline = std::max (plotTop + 16.0, s.y (integratedLufs) - 6.0);
    setColour (cr, paper, 0.9);
    cairo_rectangle (cr, plotRight - 10.0 - extents.x_advance, baseline - 13.0, extents.x_advance + 8.0, 17.0);
    cairo_fill (cr);
    setColour (cr, integratedColour);
    text (cr, plotRight - 6.0, baseline, label, 12.0, true, 1.0);
}

// Each 100 ms block whose true peak went over, as a red mark on a strip
// below the time axis, and a faint line through the plot.
void drawOvers (cairo_t* cr, const Scale& s, const LoudnessSeries& series)
{
    const double blockSeconds = series.size() > 1 ? series[1].seconds - series[0].seconds : 0.1;
    for (const auto& point : series)
    {
        if (!(point.truePeakDbtp > -1.0))
            continue;
        const double x0 = s.x (point.seconds - blockSeconds);
        const double width = std::max (2.0, s.x (point.seconds) - x0);
        setColour (cr, overColour);
        cairo_rectangle (cr, x0, plotBottom + 2.0, width, overStripHeight - 2.0);
        cairo_fill (cr);
        setColour (cr, overColour, 0.18);
        cairo_rectangle (cr, x0, plotTop, width, plotBottom - plotTop);
        cairo_fill (cr);
    }
}

void drawLegend (cairo_t* cr)
{
    struct Entry
    {
        const char* label;
        Colour colour;
        double width;
    };
    const Entry entries[] = { { "Momentary", momentaryColour, 1.5 },
                              { "Short-term", shortTermColour, 3.0 },
                              { "Integrated", integratedColour, 5.0 },
                              { "Target", targetColour, 8.0 },
                              { "True-peak over", overColour, 8.0 } };
    double x = plotLeft;
    const double y = plotTop - 16.0;
    for (const auto& e : entries)
    {
        setColour (cr, e.colour);
        cairo_set_line_width (cr, e.width);
        cairo_move_to (cr, x, y);
        cairo_line_to (cr, x + 22.0, y);
        cairo_stroke (cr);
        setColour (cr, ink);
        text (cr, x + 28.0, y + 4.0, e.label, 12.0);
        cairo_text_extents_t extents;
        cairo_text_extents (cr, e.label, &extents);
        x += 28.0 + extents.x_advance + 22.0;
    }
}

void drawHeadingAndCaption (cairo_t* cr, const PlotTitle& title, const AnalysisResult& r, const TargetSpec& target)
{
    setColour (cr, ink);
    text (cr, plotLeft, 30.0, title.name, 18.0, true);
    setColour (cr, faintInk);
    text (cr, plotRight, 30.0, describeProgramme (title, r), 12.0, false, 1.0);

    const auto verdict = judgeTarget (r, target);
    const auto overs = r.overCount == 1 ? juce::String ("1 over") : juce::String (r.overCount) + " overs";
    const double y = plotBottom + overStripHeight + 52.0;
    setColour (cr, ink);
    text (cr, plotLeft, y,
          "Integrated " + formatNumber (r.integratedLufs, 1, false) + " LUFS     Loudness range "
              + formatNumber (r.loudnessRangeLu, 1, false) + " LU     Max momentary "
              + formatNumber (r.maxMomentaryLufs, 1, false) + " LUFS     Max short-term "
              + formatNumber (r.maxShortTermLufs, 1, false) + " LUFS",
          14.0, true);
    text (cr, plotLeft, y + 24.0,
          "Max true peak " + formatNumber (r.maxTruePeakDbtp, 1, true) + " dBTP, " + overs
              + " above -1 dBTP     Target " + formatTargetLufs (target.lufs) + " LUFS +-"
              + formatNumber (target.toleranceLu, 1, false) + " LU: " + formatNumber (verdict.deviationLu, 1, true)
              + " LU, " + (verdict.met ? "within" : "missed"),
          14.0);
}

void drawPlot (cairo_t* cr, const PlotTitle& title, const AnalysisResult& r, const TargetSpec& target)
{
    setColour (cr, paper);
    cairo_paint (cr);

    const auto s = scaleFor (r, target);
    drawAxes (cr, s);

    // The overs reach down into their strip under the time axis; everything
    // else stays inside the plot, a curve below its floor cut at the axis
    // instead of running into the strip and the time labels.
    cairo_save (cr);
    cairo_rectangle (cr, plotLeft, plotTop, plotRight - plotLeft, plotBottom - plotTop + overStripHeight);
    cairo_clip (cr);
    drawOvers (cr, s, r.series);
    cairo_restore (cr);

    cairo_save (cr);
    cairo_rectangle (cr, plotLeft, plotTop, plotRight - plotLeft, plotBottom - plotTop);
    cairo_clip (cr);
    drawTargetBand (cr, s, target);
    // Widest first: where the readings agree, as on a steady programme, each
    // still shows beside the one drawn over it.
    const auto integrated = [] (const LoudnessSeriesPoint& p) { return p.integratedLufs; };
    const auto shortTerm = [] (const LoudnessSeriesPoint& p) { return p.shortTermLufs; };
    const auto momentary = [] (const LoudnessSeriesPoint& p) { return p.momentaryLufs; };
    drawCurve (cr, s, r.series, integrated, integratedColour, 5.0);
    drawCurve (cr, s, r.series, shortTerm, shortTermColour, 3.0);
    drawCurve (cr, s, r.series, momentary, momentaryColour, 1.2);
    drawFinalIntegrated (cr, s, r.integratedLufs);
    cairo_restore (cr);

    drawLegend (cr);
    drawHeadingAndCaption (cr, title, r, target);
}

juce::String describe (cairo_status_t status) { return cairo_status_to_string (status); }

cairo_status_t writeToOutput (void* output, const unsigned char* bytes, unsigned int size)
{
    return static_cast<OutputFile*> (output)->write (bytes, size) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype (&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype (&cairo_destroy)>;
} // namespace

std::optional<PlotFormat> plotFormatFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".png")
        return PlotFormat::png;
    if (extension == ".svg")
        return PlotFormat::svg;
    if (extension == ".pdf")
        return PlotFormat::pdf;
    return std::nullopt;
}

juce::String describeProgramme (const PlotTitle& title, const AnalysisResult& result)
{
    auto source = title.format;
    if (const auto& s = title.stream)
        source << " 0:a:" << s->audioIndex << " " << s->codec;
    return source + ", " + juce::String (juce::roundToInt (result.sampleRate)) + " Hz, " + channelLayoutName (result)
           + ", " + formatClock (result.durationSeconds(), 1);
}

juce::String writeLoudnessPlot (const juce::File& file, const PlotTitle& title, const AnalysisResult& result,
                                const TargetSpec& target)
{
    const auto format = plotFormatFor (file);
    if (!format.has_value())
        return "a plot must be a .png, .svg or .pdf file";

    // Beside its name, which it takes only once complete.
    juce::String whyNot;
    auto output = OutputFile::create (file, whyNot);
    if (output == nullptr)
        return "cannot be written: " + whyNot;
    // Cairo says only that a write failed; the output keeps the system's reason.
    const auto failed = [&output] (cairo_status_t status)
    { return "cannot be written: " + (output->failure().isNotEmpty() ? output->failure() : describe (status)); };

    Surface surface (nullptr, cairo_surface_destroy);
    switch (*format)
    {
        case PlotFormat::png:
            surface.reset (cairo_image_surface_create (CAIRO_FORMAT_RGB24, static_cast<int> (pageWidth),
                                                       static_cast<int> (pageHeight)));
            break;
        case PlotFormat::svg:
            surface.reset (cairo_svg_surface_create_for_stream (writeToOutput, output.get(), pageWidth, pageHeight));
            break;
        case PlotFormat::pdf:
            surface.reset (cairo_pdf_surface_create_for_stream (writeToOutput, output.get(), pageWidth, pageHeight));
            break;
    }
    if (const auto status = cairo_surface_status (surface.get()); status != CAIRO_STATUS_SUCCESS)
        return failed (status);

    {
        Context cr (cairo_create (surface.get()), cairo_destroy);
        drawPlot (cr.get(), title, result, target);
        if (const auto status = cairo_status (cr.get()); status != CAIRO_STATUS_SUCCESS)
            return output->failure().isNotEmpty() ? failed (status) : "cannot be drawn: " + describe (status);
    }

    if (*format == PlotFormat::png)
    {
        if (const auto status = cairo_surface_write_to_png_stream (surface.get(), writeToOutput, output.get());
            status != CAIRO_STATUS_SUCCESS)
            return failed (status);
    }
    else
    {
        cairo_surface_finish (surface.get());
        if (const auto status = cairo_surface_status (surface.get()); status != CAIRO_STATUS_SUCCESS)
            return failed (status);
    }

    if (!output->commit (whyNot))
        return "cannot be written: " + whyNot;
    return {};
}

} // namespace vorlund::analyzer
