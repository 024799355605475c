/*
 * Listens to the X server's damage events on a background thread and adds them up until the owner
 * takes the count. The constructor opens the connection and starts the thread only if the
 * extension and the wake pipe are available. From then until the join in the destructor, only that
 * thread uses the display; the counts are shared under the lock.
 */
#include "ScreenDamage.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

namespace vorlund::bench
{

ScreenDamage::ScreenDamage (bool keep) : keepRectangles (keep)
{
    auto* x = XOpenDisplay (nullptr);
    if (x == nullptr)
        return;
    display = x;

    int errorBase = 0;
    if (!XDamageQueryExtension (x, &eventBase, &errorBase) || pipe (wakePipe) != 0)
        return;

    // Raw rectangles: one event per drawing request, nothing merged by the server.
    damage = XDamageCreate (x, DefaultRootWindow (x), XDamageReportRawRectangles);
    // Waits until the server has handled the request, so drawing after construction is already
    // being counted.
    XSync (x, False);
    working = true;
    reader = std::thread ([this] { run(); });
}

ScreenDamage::~ScreenDamage()
{
    if (reader.joinable())
    {
        // One byte in the pipe ends the reader's endless poll. The join must come before the
        // display and pipe are closed, as the reader uses both.
        const char stop = 0;
        [[maybe_unused]] const auto written = write (wakePipe[1], &stop, 1);
        reader.join();
    }
    auto* x = static_cast<Display*> (display);
    if (x != nullptr)
    {
        if (damage != 0)
            XDamageDestroy (x, damage);
        XCloseDisplay (x);
    }
    for (const auto fd : wakePipe)
        if (fd >= 0)
            close (fd);
}

ScreenDamage::Count ScreenDamage::reset()
{
    const std::scoped_lock guard (lock);
    const auto before = count;
    count = {};
    return before;
}

void ScreenDamage::run()
{
    auto* x = static_cast<Display*> (display);
    pollfd fds[2]{ { ConnectionNumber (x), POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };
    for (;;)
    {
        // Xlib may already hold events in its own queue, which poll on the socket cannot see, so
        // the queue is emptied before sleeping.
        while (XPending (x) > 0)
        {
            XEvent event;
            XNextEvent (x, &event);
            if (event.type != eventBase + XDamageNotify)
                continue;
            const auto& area = reinterpret_cast<const XDamageNotifyEvent&> (event).area;
            const std::scoped_lock guard (lock);
            ++count.rectangles;
            count.pixels += static_cast<std::int64_t> (area.width) * area.height;
            if (keepRectangles)
                ++count.timesRepainted[{ area.x, area.y, area.width, area.height }];
        }
        if (poll (fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0)
            return;
    }
}

} // namespace vorlund::bench
