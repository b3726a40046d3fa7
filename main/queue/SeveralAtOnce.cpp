/*
 * Tops up the fibers with new work, gives them one round, passes the event loop once, and repeats
 * until no fiber is left.
 */
#include "queue/SeveralAtOnce.h"

#include "platform/Fibers.h"
#include "platform/MessagePump.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

void SeveralAtOnce::run(int jobs, const Next& next, const std::function<bool()>& stopped, MessagePump& pump)
{
    Fibers fibers;
    std::exception_ptr failure;
    bool more = true;
    for (;;) {
        // A jobs of 0 or less counts as 1; otherwise nothing would ever begin.
        while (more && int(fibers.running()) < std::max(1, jobs) && !(stopped && stopped())) {
            Work work = next();
            if (!work.run) {
                more = false;
                break;
            }
            if (!fibers.start(std::move(work.run), std::move(work.entering))) {
                failure = std::make_exception_ptr(std::runtime_error("no stack for one more download"));
                more = false;
                break;
            }
        }
        if (fibers.running() == 0)
            break;
        try {
            fibers.round();
        } catch (...) {
            // The first failure is the one rethrown at the end; later ones are dropped, and the
            // loop goes on for the other fibers.
            if (!failure)
                failure = std::current_exception();
        }
        pump.passNow();
        // Items may have been added or put back while the work ran: look again.
        more = true;
    }
    if (failure)
        std::rethrow_exception(failure);
}
