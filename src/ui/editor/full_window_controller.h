#pragma once

#include "core/models/transform_definition.h"
#include "transforms/transform_executor.h"
#include "ui/editor/navigator_rows.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class AppModeNotifier;
class AppSettingsNotifier;
class PaletteWorkingTextNotifier;
class EditorCollaborators;
class ExpandedGroupsNotifier;
class FilteredTransformsNotifier;
class PinnedTransformsNotifier;
class SearchQueryNotifier;
class SelectedTransformIdNotifier;
class TransformRunStream;

// The full-window editor's state and operations: the navigator's rows and
// keyboard cursor with its key map (vim keys included), applying a transform
// to the input with its streamed output, AI run statistics and history, and
// feeding the output back as input. No widgets: the views draw what it holds,
// report user input to it and follow its signals. All on the UI thread.
class FullWindowController final : public QObject {
    Q_OBJECT
public:
    struct Holders {
        FilteredTransformsNotifier& filteredTransforms;
        SearchQueryNotifier& searchQuery;
        ExpandedGroupsNotifier& expandedGroups;
        PinnedTransformsNotifier& pinnedTransforms;
        SelectedTransformIdNotifier& selectedTransformId;
        AppSettingsNotifier& settings;
        // The palette's working text, taken once as the input when the palette
        // hands over to the editor.
        PaletteWorkingTextNotifier& handedOverText;
        AppModeNotifier& appMode;
    };

    FullWindowController(Holders holders, EditorCollaborators& collaborators, QObject* parent = nullptr);
    ~FullWindowController() override;

    // The view that owns the input text answers for it (the text is only
    // copied out when a transform is applied).
    void setInputSource(std::function<QString()> inputText) { m_inputText = std::move(inputText); }

    // --- state -----------------------------------------------------------
    const QList<NavRow>& rows() const { return m_rows; }
    int cursor() const { return m_cursor; }
    bool listHasFocus() const { return m_listHasFocus; }
    bool searchHasFocus() const { return m_searchHasFocus; }
    bool isSearching() const;
    const QString& output() const { return m_output; }
    bool isRunning() const { return m_isRunning; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<TransformRunStats>& runStats() const { return m_runStats; }
    bool isPinned(const QString& id) const;
    std::optional<QString> selectedTransformId() const;
    // Whether the row is drawn highlighted: the cursor row while the
    // navigator has the focus, else the selected transform's rows.
    bool isRowHighlighted(int row) const;
    // The transform the tier selector describes.
    std::optional<TransformDefinition> highlightedTransform() const;

    // --- input from the views --------------------------------------------
    // The navigator's key handler (the search field's keys pass here too);
    // true when handled. A repeat of a mapped key is swallowed.
    bool handleListKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);
    void setFocusState(bool listHasFocus, bool searchHasFocus);
    // The search field was edited (the whole text).
    void onSearchEdited(const QString& text);
    void clearSearch();
    void moveCursor(int delta);
    void activateCursor();
    void expandAtCursor();
    void collapseAtCursor();
    void expandAllGroups();
    void collapseAllGroups();
    void toggleGroup(const QString& groupKey);
    void togglePin(const QString& transformId);
    // A click on a transform row: cursor there, focus to the list, apply.
    void onTransformRowClicked(int row);
    QCoro::Task<> applyTransform(TransformDefinition definition);
    void useOutputAsInput();
    void copyOutput();
    // Shows a stored record: its input in the input pane, its output in the
    // output pane (any run is stopped).
    void loadRecord(const QString& input, const QString& output);
    // The window switched to the editor (the application mode became the full
    // window): a captured (or palette working) text becomes the input, and is
    // cleared once the first frame is drawn; the selected transform's row
    // gets the cursor.
    void onEnteredEditor();
    // The editor drew its first frame after entering: the captured text is
    // cleared, and in vim mode the navigator takes the keyboard.
    void onFirstFrameDrawn();

Q_SIGNALS:
    // The rows were recomputed.
    void rowsChanged();
    // The cursor, the focus or the selected transform moved (rows unchanged).
    void highlightChanged();
    // The output, the run state, the error or the statistics changed.
    void outputStateChanged();
    // The controller replaced the input text (caret to the end).
    void inputReplaced(const QString& text);
    // The controller set the search field's text (cleared it).
    void searchTextChanged(const QString& text);
    void focusListRequested();
    void focusSearchRequested();
    // Scroll the cursor row into view (centred, animated) after the frame.
    void revealCursorRequested();
    // The editor was entered (the view schedules onFirstFrameDrawn()).
    void enteredEditor();
    // A run finished and its record was stored (tests, diagnostics).
    void historyRecorded();

private:
    void _recomputeRows();
    void _setCursor(int cursor);
    void _revealCursor();
    void _releaseRun();
    // The window switched away from the editor: a running transform is cancelled.
    void _onLeftEditor();
    std::optional<TransformRunStats> _startRunStats(const TransformDefinition& definition);
    void _stopRunClock();
    QCoro::Task<> _recordHistory(TransformDefinition definition, QString input, QString output);

    Holders m_holders;
    EditorCollaborators& m_collaborators;
    std::function<QString()> m_inputText;

    QList<NavRow> m_rows;
    int m_cursor = 0;
    bool m_listHasFocus = false;
    bool m_searchHasFocus = false;
    QString m_output;
    bool m_isRunning = false;
    std::optional<QString> m_error;
    std::optional<TransformRunStats> m_runStats;
    QElapsedTimer m_runClock;
    QPointer<TransformRunStream> m_run;
    // Counts runs: the handlers of a replaced run do nothing.
    int m_runSerial = 0;
    bool m_clearHandedOverAfterFrame = false;
};
