#pragma once

#include <coroutine>
#include <vector>

namespace System {

// The coroutines suspended on behalf of one owner, which must not outlive it:
// nothing destroys a suspended coroutine's frame, so a flow never resumed
// keeps its frames, and whatever awaits it, for good. A wait notes its flow
// with add() and is resumed through resume(). As the owner goes, while all it
// holds is still there, it calls end(): the flows still waiting are resumed,
// and their waits raise Gone (resumed() does), so they unwind and no further
// step of theirs runs.
class WaitingFlows {
public:
    // What a wait raises once its owner goes. No std::exception, so that the
    // handlers that report a failed step to the user let it pass.
    struct Gone {};

    void add(std::coroutine_handle<> flow) { flows_.push_back(flow); }

    // Resumes a flow waiting here; one that end() has resumed already is left alone.
    void resume(std::coroutine_handle<> flow) {
        if (std::erase(flows_, flow) > 0) flow.resume();
    }

    // Resumes every waiting flow, one that begins a wait while unwinding too.
    void end() {
        going_ = true;
        while (!flows_.empty()) {
            const std::coroutine_handle<> flow = flows_.back();
            flows_.pop_back();
            flow.resume();
        }
    }

    // Called by every wait as it resumes: raises Gone once end() has begun.
    void resumed() const {
        if (going_) throw Gone{};
    }

private:
    std::vector<std::coroutine_handle<>> flows_;
    bool going_ = false;
};

}  // namespace System
