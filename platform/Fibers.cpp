#include "platform/Fibers.h"

#include <QLoggingCategory>
#include <cstdint>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define TARVIK_FIBERS_TELL_ASAN 1
#endif

Q_LOGGING_CATEGORY(lcFibers, "tarvik.platform.fibers", QtInfoMsg)

struct Fibers::Fiber {
    std::function<void()> work;
    std::function<void()> entering;
    ucontext_t context {};
    ucontext_t caller {};
    void* stack = nullptr;
    std::size_t mapped = 0;
    std::size_t usable = 0;
    bool done = false;
    // While it waits for activity, the wait it asked for; null otherwise.
    const std::function<void()>* wait = nullptr;
    // It came back from a wait for activity and has not gone back to the round since.
    bool backFromWaiting = false;
    std::exception_ptr failure;
    // What AddressSanitizer needs to follow the switches between the two stacks.
    void* fakeStack = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;

    ~Fiber()
    {
        if (stack)
            ::munmap(stack, mapped);
    }

    // The lowest address the work may use: above the guard page.
    char* base() const { return static_cast<char*>(stack) + (mapped - usable); }
};

namespace {

void startSwitch(
    [[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom, [[maybe_unused]] std::size_t size)
{
#ifdef TARVIK_FIBERS_TELL_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** bottom,
    [[maybe_unused]] std::size_t* size)
{
#ifdef TARVIK_FIBERS_TELL_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#endif
}

} // namespace

thread_local Fibers::Fiber* Fibers::t_current = nullptr;

Fibers::Fibers(std::size_t stackBytes)
    : m_stackBytes(stackBytes)
{
}

Fibers::~Fibers()
{
    if (!m_fibers.empty())
        qCCritical(lcFibers) << m_fibers.size() << "pieces of work still running: their stacks go with them";
}

bool Fibers::start(std::function<void()> work, std::function<void()> entering)
{
    auto fiber = std::make_unique<Fiber>();
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    fiber->usable = (m_stackBytes + page - 1) / page * page;
    fiber->mapped = fiber->usable + page;
    fiber->stack = ::mmap(nullptr, fiber->mapped, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (fiber->stack == MAP_FAILED) {
        fiber->stack = nullptr;
        return false;
    }
    // A stack that overflows meets the page below it and stops there, instead of writing on.
    ::mprotect(fiber->stack, page, PROT_NONE);
    if (::getcontext(&fiber->context) != 0)
        return false;
    fiber->context.uc_stack.ss_sp = fiber->base();
    fiber->context.uc_stack.ss_size = fiber->usable;
    fiber->context.uc_link = nullptr;
    makecontext(&fiber->context, &Fibers::entry, 0);
    fiber->work = std::move(work);
    fiber->entering = std::move(entering);
    m_fibers.push_back(std::move(fiber));
    return true;
}

void Fibers::entry()
{
    Fiber* fiber = t_current;
    finishSwitch(nullptr, &fiber->callerBottom, &fiber->callerSize);
    try {
        fiber->work();
    } catch (...) {
        fiber->failure = std::current_exception();
    }
    fiber->work = nullptr;
    fiber->done = true;
    // Never returns: the round drops the fiber, stack and all.
    startSwitch(nullptr, fiber->callerBottom, fiber->callerSize);
    ::swapcontext(&fiber->context, &fiber->caller);
}

void Fibers::round()
{
    if (t_current) {
        qCCritical(lcFibers) << "a round was asked for inside a piece of work";
        return;
    }
    std::exception_ptr failure;
    // Work may start more work: those wait for the next round.
    const std::size_t count = m_fibers.size();
    const std::function<void()>* wait = nullptr;
    bool everyOneWaits = count > 0;
    for (std::size_t i = 0; i < count; ++i) {
        Fiber* fiber = m_fibers[i].get();
        if (fiber->entering)
            fiber->entering();
        t_current = fiber;
        void* fakeStack = nullptr;
        startSwitch(&fakeStack, fiber->base(), fiber->usable);
        ::swapcontext(&fiber->caller, &fiber->context);
        finishSwitch(fakeStack, nullptr, nullptr);
        t_current = nullptr;
        if (fiber->failure && !failure)
            failure = std::exchange(fiber->failure, nullptr);
        if (!fiber->wait)
            everyOneWaits = false;
        else if (!wait)
            wait = fiber->wait;
    }
    // Nobody can go on before something happens: one wait for it, not one for each.
    if (everyOneWaits && wait && m_fibers.size() == count)
        (*wait)();
    std::erase_if(m_fibers, [](const std::unique_ptr<Fiber>& fiber) { return fiber->done; });
    if (failure)
        std::rethrow_exception(failure);
}

bool Fibers::yieldToOthers()
{
    Fiber* fiber = t_current;
    if (!fiber)
        return false;
    if (std::exchange(fiber->backFromWaiting, false))
        return true;
    switchToRound(*fiber);
    return true;
}

bool Fibers::yieldUntilActivity(const std::function<void()>& wait)
{
    Fiber* fiber = t_current;
    if (!fiber)
        return false;
    fiber->wait = &wait;
    switchToRound(*fiber);
    fiber->wait = nullptr;
    fiber->backFromWaiting = true;
    return true;
}

void Fibers::switchToRound(Fiber& fiber)
{
    startSwitch(&fiber.fakeStack, fiber.callerBottom, fiber.callerSize);
    ::swapcontext(&fiber.context, &fiber.caller);
    finishSwitch(fiber.fakeStack, &fiber.callerBottom, &fiber.callerSize);
}

bool Fibers::insideOne()
{
    return t_current != nullptr;
}
