#pragma once

#include "support/fake_run_stream.h"
#include "ui/palette/palette_collaborators.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// Recording fakes of the palette's collaborators (desktop-layer tests only).

struct HistoryRow {
    QString input, output, id, name;
    bool operator==(const HistoryRow&) const = default;
};

class FakeCollaborators final : public PaletteCollaborators {
public:
    std::unique_ptr<TransformRunStream> execute(const TransformDefinition& definition, const QString& text,
                                              const std::optional<QString>& argument) override {
        auto run = std::make_unique<FakeRunStream>(definition, text, argument);
        runs.append(run.get());
        return run;
    }
    QCoro::Task<std::optional<QString>> askArgument(QString title, QString label, QString hint) override {
        argumentPrompts.append({title, label, hint});
        co_return argumentAnswer;
    }
    QCoro::Task<> hideWindow() override {
        ++hides;
        co_return;
    }
    QCoro::Task<bool> pasteBack(QString text) override {
        pasted.append(text);
        co_return sourceWindowAlive;
    }
    void writeText(const QString& text) override { clipboard.append(text); }
    void showFullWindow() override { ++fullWindowShown; }
    QCoro::Task<bool> recordHistory(QString input, QString output, QString id, QString name) override {
        history.append({input, output, id, name});
        co_return true;
    }
    void historyChanged() override { ++historyReloads; }
    void startWindowDrag() override { ++drags; }
    void notify(const QString& title, const QString& message) override { notices.append(title + QStringLiteral(": ") + message); }

    FakeRunStream* lastRun() const { return runs.isEmpty() ? nullptr : runs.last().data(); }

    QList<QPointer<FakeRunStream>> runs;
    QList<QStringList> argumentPrompts;
    std::optional<QString> argumentAnswer;
    int hides = 0;
    QStringList pasted;
    QStringList clipboard;
    bool sourceWindowAlive = true;
    int fullWindowShown = 0;
    QList<HistoryRow> history;
    int historyReloads = 0;
    int drags = 0;
    QStringList notices;
};

