#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <optional>
#include <utility>

namespace await_task_detail {

template <typename T> QCoro::Task<> collect(QCoro::Task<T> task, std::optional<T>& out, QEventLoop& loop) {
    out.emplace(co_await task);
    loop.quit();
}

} // namespace await_task_detail

// Runs the task to completion on this thread's event loop and returns its
// value. Works for value types without an empty state (Result<T>), which
// QCoro::waitFor cannot hold.
template <typename T> T awaitTask(QCoro::Task<T>&& task) {
    std::optional<T> out;
    QEventLoop loop;
    auto runner = await_task_detail::collect(std::move(task), out, loop);
    if (!out)
        loop.exec();
    return std::move(*out);
}
