/*
 * Guards posted work with a weak token and ties the run loop's I/O hold to the newest load id, so
 * late releases do nothing.
 */
#include "platform/linux/LoopWebViewEngine.h"

namespace platform {

void LoopWebViewEngine::post(std::function<bool()> work) {
    loop_.post([token = lifetime(), work = std::move(work)] {
        if (!token.expired())
            work();
    });
}

void LoopWebViewEngine::loadBegan(std::uint64_t id) {
    ioLoad_ = id;
    io_ = loop_.beginIo();
}

void LoopWebViewEngine::releaseIo(std::uint64_t id) {
    if (ioLoad_ == id)
        io_.release();
}

}  // namespace platform
