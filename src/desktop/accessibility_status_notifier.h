#pragma once

#include "core/utils/state_notifier.h"

#include <QCoroTask>
#include <optional>

class AccessibilityService;

// Whether synthetic keystrokes are
// allowed. None until the first check has answered; refreshed whenever the
// application window gains focus and before the permission dialog is shown.
class AccessibilityStatusNotifier final : public StateNotifier<std::optional<bool>> {
    Q_OBJECT
public:
    // Starts the first check at once; the service must outlive the holder.
    explicit AccessibilityStatusNotifier(AccessibilityService& service, QObject* parent = nullptr);

    // Checks again and stores the answer.
    void refresh();

private:
    QCoro::Task<> _read();

    AccessibilityService& m_service;
    // An older check finishing late must not overwrite a newer answer.
    quint64 m_readGeneration = 0;
};
