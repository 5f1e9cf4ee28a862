/*
 * Plays the editor's surroundings from memory: each overridden call is recorded in a list, and the
 * answers come from fields a test sets beforehand. Runs made by execute() go to the caller, while
 * the test reaches the same objects through lastRun() or runs to drive them. No coroutine here
 * suspends, so a call's record is there as soon as it returns.
 */
#pragma once

#include "support/fake_run_stream.h"
#include "ui/editor/editor_collaborators.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// Recording fakes of the full-window editor's collaborators.
class FakeEditorCollaborators final : public EditorCollaborators {
public:
    struct HistoryEntry {
        QString input, output, id, name;
        bool operator==(const HistoryEntry&) const = default;
    };

    std::unique_ptr<TransformRunStream> execute(const TransformDefinition& definition, const QString& text,
                                                const std::optional<QString>& argument) override {
        auto run = std::make_unique<FakeRunStream>(definition, text, argument);
        runs.append(run.get());
        return run;
    }
    TransformRunPlan planFor(const TransformDefinition& definition) override {
        planned.append(definition.id);
        return plan;
    }
    QCoro::Task<std::optional<QString>> askArgument(QString title, QString label, QString hint) override {
        argumentPrompts.append({title, label, hint});
        co_return argumentAnswer;
    }
    QCoro::Task<bool> recordHistory(ChainStep step) override {
        history.append({step.inputText, step.outputText, step.transformId, step.transformName});
        co_return historyStores;
    }
    void copyToClipboard(const QString& text) override { clipboard.append(text); }

    FakeRunStream* lastRun() const { return runs.isEmpty() ? nullptr : runs.last().data(); }

    // Guarded pointers: the caller owns the runs, so an entry turns null once its run is
    // destroyed.
    QList<QPointer<FakeRunStream>> runs;
    TransformRunPlan plan{QStringLiteral("model-x"), ModelTier::light};
    QStringList planned;
    QList<QStringList> argumentPrompts;
    std::optional<QString> argumentAnswer;
    QList<HistoryEntry> history;
    // False makes recordHistory() answer false; the entry is still appended to history.
    bool historyStores = true;
    QStringList clipboard;
};
