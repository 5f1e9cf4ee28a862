/*
 * Puts the editor screen together from parts that do not know each other, and links them through
 * signals. The controller drives the tier selector, the banner reaches the changelog through a
 * shared action, and the history list feeds records back to the controller.
 */
#include "ui/editor/full_window_assembly.h"

#include <QAction>
#include <QMenu>

#include "desktop/app_action_collection.h"
#include "ui/editor/full_window_app_bar.h"
#include "ui/editor/full_window_controller.h"
#include "ui/editor/full_window_screen.h"
#include "ui/editor/history_view.h"
#include "ui/editor/model_tier_selector.h"
#include "ui/editor/update_banner.h"

// The screen is created without a parent, so the caller has to give it an owner.
FullWindowScreen* buildFullWindowScreen(const FullWindowSources& sources) {
    FullWindowController* editor = &sources.controller;
    auto* screen = new FullWindowScreen(*editor, sources.actions);

    auto* tierSelector = new ModelTierSelector(sources.settings, sources.modelConfig);
    const auto describeHighlighted = [tierSelector, editor] {
        tierSelector->setTransform(editor->highlightedTransform());
    };
    // Both signals are needed: rebuilding the rows can put another transform under the cursor
    // without highlightChanged being emitted.
    QObject::connect(editor, &FullWindowController::highlightChanged, tierSelector, describeHighlighted);
    QObject::connect(editor, &FullWindowController::rowsChanged, tierSelector, describeHighlighted);
    // The signals report later changes only, so the selector is set once by hand.
    describeHighlighted();
    screen->appBar()->setTierSelector(tierSelector);

    auto* banner = new UpdateBanner(sources.updates);
    QObject::connect(banner, &UpdateBanner::changelogRequested, banner,
                     [changelog = sources.actions.action(AppCommand::changelog)] {
                         // Builds without updates have no changelog entry and show no banner.
                         if (changelog)
                             changelog->trigger();
                     });
    screen->setUpdateBanner(banner);

    auto* history = new HistoryView(sources.history);
    // With the editor as context object, the connection ends when either side is destroyed.
    QObject::connect(history, &HistoryView::recordChosen, editor, [editor](const TransformHistoryData& record) {
        editor->loadRecord(record.inputText, record.outputText);
    });
    screen->setHistoryView(history);
    return screen;
}
