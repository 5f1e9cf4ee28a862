#pragma once

#include "desktop/app_actions.h"

#include <QList>
#include <QUrl>

// Records every address handed to the browser instead of opening it.
class RecordingUrlOpener final : public UrlOpener {
public:
    QList<QUrl> opened;
    bool accept = true;

    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return accept;
    }
};
