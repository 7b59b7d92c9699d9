/*
 * Runs posted work, idle work and timers as sources on GLib's default main context, where they
 * take turns with whatever else is attached to it. Each source is ready when its queue here has
 * something to do, and a dispatch handles one item. Timers follow the monotonic clock plus
 * offset_, which grows through advance() or, with the fast clock, by jumping to the next timer
 * when nothing else is ready. The queues are not locked, so they belong to the thread that runs
 * the loop.
 */
#include "platform/linux/LinuxRunLoop.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Repeating timers of no interval would starve the loop; the phone platform clamps them the same way.
constexpr double kMinimumRepeatInterval = 0.0001;
// A month: longer waits would overflow GLib's millisecond time-outs and no run needs them.
constexpr double kLongestRealWait = 30.0 * 24 * 3600;

double monotonicSeconds() {
    return static_cast<double>(g_get_monotonic_time()) / G_USEC_PER_SEC;
}

gboolean wakeOnly(gpointer) {
    return G_SOURCE_REMOVE;
}

}  // namespace

IoToken& IoToken::operator=(IoToken&& other) noexcept {
    if (this != &other) {
        // The token held so far is counted down first, or its I/O would seem to run forever. The
        // exchange empties the other token, so one count is never taken off twice.
        release();
        counter_ = std::exchange(other.counter_, {});
    }
    return *this;
}

void IoToken::release() {
    // The counter is held weakly, so a token that outlives the loop finds nothing to count down.
    // The reset makes a second release do nothing.
    if (auto counter = counter_.lock())
        --*counter;
    counter_.reset();
}

// GLib allocates this whole struct but hands it round as a GSource*, so base must stay the first
// member for the casts to hold.
struct LinuxRunLoop::LoopSource {
    GSource base;
    LinuxRunLoop* loop;
};

namespace {

using Prepare = gboolean (*)(GSource*, gint*);

// GLib asks twice whether a source is ready, before and after polling; both answers come from one test.
template <Prepare prepare>
gboolean checkWith(GSource* source) {
    gint ignored = -1;
    return prepare(source, &ignored);
}

template <Prepare prepare>
GSourceFuncs sourceFuncs(gboolean (*dispatch)(GSource*, GSourceFunc, gpointer)) {
    GSourceFuncs funcs{};
    funcs.prepare = prepare;
    funcs.check = checkWith<prepare>;
    funcs.dispatch = dispatch;
    return funcs;
}

}  // namespace

LinuxRunLoop::LinuxRunLoop(bool fastClock) : context_(g_main_context_default()), fastClock_(fastClock) {
    // GLib keeps the pointer to these tables rather than a copy, so they are static and outlive
    // the sources.
    static GSourceFuncs workFuncs = sourceFuncs<prepareWork>(dispatchWork);
    static GSourceFuncs idleWorkFuncs = sourceFuncs<prepareIdleWork>(dispatchIdleWork);
    static GSourceFuncs timerFuncs = sourceFuncs<prepareTimers>(dispatchTimers);
    static GSourceFuncs jumpFuncs = sourceFuncs<prepareJump>(dispatchJump);
    workSource_ = attachSource(&workFuncs, G_PRIORITY_DEFAULT, "quarlo posted work");
    timerSource_ = attachSource(&timerFuncs, G_PRIORITY_DEFAULT, "quarlo timers");
    idleWorkSource_ = attachSource(&idleWorkFuncs, G_PRIORITY_DEFAULT_IDLE, "quarlo idle work");
    // Below every other priority: the clock only jumps when nothing else at all is ready.
    jumpSource_ = attachSource(&jumpFuncs, G_PRIORITY_LOW + 100, "quarlo fast clock");
}

LinuxRunLoop::~LinuxRunLoop() {
    for (GSource* source : {workSource_, timerSource_, idleWorkSource_, jumpSource_}) {
        // Destroying takes the source off the default context, which lives on and would otherwise
        // call into a dead loop; unref then gives up the reference from g_source_new.
        g_source_destroy(source);
        g_source_unref(source);
    }
}

GSource* LinuxRunLoop::attachSource(GSourceFuncs* funcs, int priority, const char* name) {
    GSource* source = g_source_new(funcs, sizeof(LoopSource));
    reinterpret_cast<LoopSource*>(source)->loop = this;
    g_source_set_priority(source, priority);
    // Each dispatch takes its item out before running it, so a callback may run the loop itself.
    g_source_set_can_recurse(source, TRUE);
    g_source_set_name(source, name);
    g_source_attach(source, context_);
    return source;
}

void LinuxRunLoop::post(std::function<void()> work) {
    work_.push_back(std::move(work));
}

void LinuxRunLoop::postWhenIdle(std::function<void()> work) {
    idleWork_.push_back(std::move(work));
}

TimerId LinuxRunLoop::addTimer(double seconds, std::function<void()> fire, bool repeats) {
    if (!(seconds > 0))
        seconds = 0;  // also catches NaN
    const TimerId id = nextTimerId_++;
    Timer timer;
    timer.repeats = repeats;
    // Only the repeat interval is clamped, not the first wait: a repeating timer of 0 seconds is
    // due at once and then every 0.0001 seconds.
    timer.interval = std::max(seconds, kMinimumRepeatInterval);
    timer.fire = std::make_shared<std::function<void()>>(std::move(fire));
    timers_.emplace(id, std::move(timer));
    schedule(id, monotonicNow() + seconds);
    return id;
}

// The due time is kept in both places because cancelTimer needs the exact pair to find the entry.
// Timers due at the same moment fire in the order of their ids, which is the order they were
// added.
void LinuxRunLoop::schedule(TimerId id, double due) {
    timers_.at(id).due = due;
    schedule_.emplace(due, id);
}

void LinuxRunLoop::cancelTimer(TimerId id) {
    auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    schedule_.erase({found->second.due, id});
    timers_.erase(found);
}

double LinuxRunLoop::now() const {
    // Wall time gets the same offset as the monotonic clock, so a jump moves dates and timers
    // together.
    return static_cast<double>(g_get_real_time()) / G_USEC_PER_SEC + offset_;
}

double LinuxRunLoop::monotonicNow() const {
    return monotonicSeconds() + offset_;
}

IoToken LinuxRunLoop::beginIo() {
    ++*ioCount_;
    return IoToken(ioCount_);
}

void LinuxRunLoop::advance(double seconds) {
    // Negative values and NaN are ignored, so the offset never shrinks.
    if (seconds > 0)
        offset_ += seconds;
}

bool LinuxRunLoop::timerDue() const {
    return !schedule_.empty() && schedule_.begin()->first <= monotonicNow();
}

// While I/O is counted, time has to pass for real, or a timer meant as a time-out could fire
// before the answer had a chance to come.
bool LinuxRunLoop::mayJump() const {
    return fastClock_ && *ioCount_ == 0 && !schedule_.empty();
}

// On the normal clock a timer still in the future does not keep the loop from being idle. On the
// fast clock it does, since the loop can jump to it, so a repeating timer there prevents idleness
// until it is cancelled.
bool LinuxRunLoop::idle() const {
    if (!work_.empty() || !idleWork_.empty() || timerDue() || *ioCount_ > 0 || mayJump())
        return false;
    return !g_main_context_pending(context_);
}

gboolean LinuxRunLoop::prepareWork(GSource* source, gint* timeout) {
    *timeout = -1;
    return !reinterpret_cast<LoopSource*>(source)->loop->work_.empty();
}

gboolean LinuxRunLoop::prepareIdleWork(GSource* source, gint* timeout) {
    *timeout = -1;
    return !reinterpret_cast<LoopSource*>(source)->loop->idleWork_.empty();
}

gboolean LinuxRunLoop::prepareTimers(GSource* source, gint* timeout) {
    const LinuxRunLoop& loop = *reinterpret_cast<LoopSource*>(source)->loop;
    *timeout = -1;
    if (loop.schedule_.empty())
        return FALSE;
    const double remaining = loop.schedule_.begin()->first - loop.monotonicNow();
    if (remaining <= 0)
        return TRUE;
    *timeout = static_cast<gint>(std::min(std::ceil(remaining * 1000), double{G_MAXINT}));
    return FALSE;
}

gboolean LinuxRunLoop::prepareJump(GSource* source, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<LoopSource*>(source)->loop->mayJump();
}

gboolean LinuxRunLoop::dispatchWork(GSource* source, GSourceFunc, gpointer) {
    runFirst(reinterpret_cast<LoopSource*>(source)->loop->work_);
    return G_SOURCE_CONTINUE;
}

gboolean LinuxRunLoop::dispatchIdleWork(GSource* source, GSourceFunc, gpointer) {
    runFirst(reinterpret_cast<LoopSource*>(source)->loop->idleWork_);
    return G_SOURCE_CONTINUE;
}

gboolean LinuxRunLoop::dispatchTimers(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<LoopSource*>(source)->loop->fireNextTimer();
    return G_SOURCE_CONTINUE;
}

gboolean LinuxRunLoop::dispatchJump(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<LoopSource*>(source)->loop->jumpToNextTimer();
    return G_SOURCE_CONTINUE;
}

// One item per turn, so that I/O and timers get their turns between long chains of posted work.
void LinuxRunLoop::runFirst(std::deque<std::function<void()>>& queue) {
    if (queue.empty())
        return;
    auto work = std::move(queue.front());
    queue.pop_front();
    if (work)
        work();
}

// One timer per turn, looked up afresh, so that a timer cancelled by an earlier callback never fires.
void LinuxRunLoop::fireNextTimer() {
    if (!timerDue())
        return;
    const auto [due, id] = *schedule_.begin();
    schedule_.erase(schedule_.begin());
    auto found = timers_.find(id);
    if (found == timers_.end())
        return;
    // This shared copy keeps the function alive while it runs, even if it cancels its own timer or
    // the erase below drops the entry.
    auto fire = found->second.fire;
    if (found->second.repeats) {
        const double interval = found->second.interval;
        // Missed turns are skipped, not made up, and the rhythm is kept: due at 10 with interval 2
        // and now at 15, two were missed and the next is due at 16. Scheduling before the call
        // lets the callback cancel the repeat.
        const double missed = std::floor(std::max(0.0, monotonicNow() - due) / interval);
        schedule(id, due + interval * (missed + 1));
    } else {
        timers_.erase(found);
    }
    if (*fire)
        (*fire)();
}

void LinuxRunLoop::jumpToNextTimer() {
    if (!mayJump())
        return;
    // Only the clock moves here; the timer source then finds the timer due and fires it on a
    // following turn.
    const double gap = schedule_.begin()->first - monotonicNow();
    if (gap > 0)
        offset_ += gap;
}

void LinuxRunLoop::run() {
    // The flag is tested before the first turn, so a quit() made beforehand ends this run at once.
    // Clearing it afterwards means that one quit() ends only the innermost of nested runs.
    while (!quitRequested_)
        g_main_context_iteration(context_, TRUE);
    quitRequested_ = false;
}

void LinuxRunLoop::quit() {
    quitRequested_ = true;
    // Without the wake-up, a turn blocked in polling would not notice the flag until something
    // else happened.
    g_main_context_wakeup(context_);
}

bool LinuxRunLoop::runUntil(const std::function<bool()>& predicate, double maxRealSeconds) {
    const double bound = std::clamp(maxRealSeconds, 0.0, kLongestRealWait);
    // The limit is in real time without offset_, so jumps of the fast clock do not use it up.
    const double deadline = monotonicSeconds() + bound;
    // A blocked turn must still wake at the deadline, even when nothing else would wake it.
    GSource* alarm = g_timeout_source_new(static_cast<guint>(bound * 1000) + 1);
    g_source_set_callback(alarm, wakeOnly, nullptr, nullptr);
    g_source_attach(alarm, context_);
    bool held = false;
    // The predicate is asked before the deadline is, so it is tested once even with a limit of 0,
    // and after the last turn too.
    while (!(held = predicate()) && monotonicSeconds() < deadline)
        g_main_context_iteration(context_, TRUE);
    g_source_destroy(alarm);
    g_source_unref(alarm);
    return held;
}

bool LinuxRunLoop::runUntilIdle(double maxRealSeconds) {
    return runUntil([this] { return idle(); }, maxRealSeconds);
}

bool LinuxRunLoop::iterate(bool mayBlock) {
    return g_main_context_iteration(context_, mayBlock);
}

}  // namespace platform
