#include "desktop/hotkey_serial_queue.h"

void HotkeyQueueGate::open() {
    if (m_open)
        return;
    m_open = true;
    // A resumed step may queue or finish further steps; take the list first.
    std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

HotkeySerialQueue::HotkeySerialQueue() : m_tail(std::make_shared<HotkeyQueueGate>()) {
    m_tail->open();
}
