/*
 * Plays the palette's surroundings: calls are counted or recorded, and answers come from fields
 * the test sets. execute() hands the run to the caller and keeps a guarded pointer for lastRun();
 * deliver() stores the result, its delay and one history row per chain step before it answers. No
 * coroutine here suspends, so the records are complete when a call returns.
 */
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
    QCoro::Task<DeliveryOutcome> deliver(QString result, QList<ChainStep> steps,
                                         std::chrono::milliseconds settleDelay) override {
        delivered.append(result);
        settleDelays.append(settleDelay);
        // Rows are added whatever outcome says. A chain of two steps gives one entry in delivered
        // and two in history.
        for (const ChainStep& step : steps)
            history.append({step.inputText, step.outputText, step.transformId, step.transformName});
        co_return outcome;
    }
    void showFullWindow() override { ++fullWindowShown; }
    void startWindowDrag() override { ++drags; }

    // Null before the first execute() and once the latest run has been destroyed by its owner.
    FakeRunStream* lastRun() const { return runs.isEmpty() ? nullptr : runs.last().data(); }

    QList<QPointer<FakeRunStream>> runs;
    QList<QStringList> argumentPrompts;
    std::optional<QString> argumentAnswer;
    int hides = 0;
    // Results handed to the delivery path, with the delay each asked for.
    QStringList delivered;
    // Runs parallel to delivered: the same index in both belongs to the same deliver() call.
    QList<std::chrono::milliseconds> settleDelays;
    DeliveryOutcome outcome = DeliveryOutcome::pasted;
    int fullWindowShown = 0;
    QList<HistoryRow> history;
    int drags = 0;
};
