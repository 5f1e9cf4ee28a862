#pragma once

#include <QCoroTask>
#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// The completion of one queued step. Steps queued behind it wait on it; it
// opens when its step has finished, however it finished.
class HotkeyQueueGate {
public:
    bool isOpen() const { return m_open; }
    // Opens the gate and resumes every waiting step, in the order they waited.
    void open();

    struct Awaiter {
        HotkeyQueueGate& gate;
        bool await_ready() const noexcept { return gate.m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate.m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{*this}; }

    // Opens the gate when the step's frame ends: on return, on an exception,
    // and when the frame is destroyed unfinished.
    struct Opener {
        std::shared_ptr<HotkeyQueueGate> gate;
        ~Opener() {
            if (gate)
                gate->open();
        }
    };

private:
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// Runs asynchronous steps strictly one after another, in the order they were
// queued: a step starts only when the step before it has completed, whether
// that one succeeded or failed, so two steps never overlap even while one of
// them waits. Each caller gets its own step's completion and result.
class HotkeySerialQueue {
public:
    HotkeySerialQueue();

    // Queues `step` behind every earlier one. The step callable is kept alive
    // until its task has completed. Safe to call from a step (it then waits
    // for the calling step, so the caller must not await it).
    template <typename T> QCoro::Task<T> run(std::function<QCoro::Task<T>()> step) {
        std::shared_ptr<HotkeyQueueGate> previous = m_tail;
        auto mine = std::make_shared<HotkeyQueueGate>();
        m_tail = mine;
        // Nothing below touches the queue itself: it may be gone by the time
        // the earlier steps have completed.
        HotkeyQueueGate::Opener opener{std::move(mine)};
        co_await previous->wait();
        previous.reset();
        if constexpr (std::is_void_v<T>) {
            co_await step();
        } else {
            co_return co_await step();
        }
    }

    // True when no queued step is still pending.
    bool isIdle() const { return m_tail->isOpen(); }

private:
    // The completion of the last queued step; an already open gate at first.
    std::shared_ptr<HotkeyQueueGate> m_tail;
};
