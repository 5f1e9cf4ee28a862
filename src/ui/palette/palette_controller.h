#pragma once

#include "core/models/palette_chain.h"
#include "core/models/transform_definition.h"
#include "transforms/transform_search.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class AppModeNotifier;
class AppSettingsNotifier;
class CapturedTextNotifier;
class ExpandedGroupsNotifier;
class PaletteCollaborators;
class TransformRunStream;
class PaletteTransformsNotifier;
class PaletteWorkingTextNotifier;
class QTimer;
class SearchQueryNotifier;
class SelectedTransformIdNotifier;

// The vim-like keyboard modes; none while vim mode is off.
enum class PaletteVimMode { normal, insert };

// The command palette's state and every operation on it: the key map, runs
// with their streamed preview, chaining with undo/redo/jumps, accepting with
// the result's delivery, dismissing, expanding into the full window, runs
// asked for by transform hotkeys, and the preview height. No widgets: the
// views draw what it holds, report user input to it, and follow its signals.
// Everything runs on the UI thread.
class PaletteController final : public QObject {
    Q_OBJECT
public:
    struct Holders {
        PaletteTransformsNotifier& transforms;
        SearchQueryNotifier& searchQuery;
        const CapturedTextNotifier& capturedText;
        PaletteWorkingTextNotifier& workingText;
        AppSettingsNotifier& settings;
        AppModeNotifier& appMode;
        SelectedTransformIdNotifier& selectedTransformId;
        ExpandedGroupsNotifier& expandedGroups;
    };

    static constexpr double kMinPreviewHeight = 80;
    // Space the rest of the palette keeps when the preview grows.
    static constexpr double kPaletteChromeHeight = 220;
    static constexpr int kPreviewHeightSaveDelayMs = 400;
    // Between hiding the window and pasting, so the source window is active again.
    static constexpr int kPasteDelayMs = 150;

    PaletteController(Holders holders, PaletteCollaborators& collaborators, QObject* parent = nullptr);
    ~PaletteController() override;

    // --- state -----------------------------------------------------------
    const PaletteTransforms& paletteList() const;
    int selectedIndex() const { return m_selectedIndex; }
    const std::optional<TransformDefinition>& previewTransform() const { return m_previewTransform; }
    const std::optional<QString>& previewText() const { return m_previewText; }
    bool isStreaming() const { return m_isStreaming; }
    const std::optional<QString>& previewError() const { return m_previewError; }
    bool applyWhenDone() const { return m_applyWhenDone; }
    const PaletteChain& chain() const { return m_chain; }
    const QString& searchText() const { return m_searchText; }
    // The text the next run starts from (the capture, or the chain's current step).
    QString workingText() const;
    bool vimMode() const { return m_vimMode; }
    std::optional<PaletteVimMode> vimModeBadge() const;
    double previewHeight() const { return m_previewHeight; }

    // A preview pane is shown: a run is under way, failed, or produced text.
    bool previewShown() const;
    // A finished, non-empty, error-free preview: Tab chains it, Enter accepts it.
    bool canChain() const;
    // No preview and a chain with steps (undone ones too).
    bool canAcceptChain() const;

    // The largest preview for a palette of `availableHeight`, never below 80.
    static double maxPreviewFor(double availableHeight);
    // The preview's height at layout: the wanted height clamped to [80, maxPreview].
    double previewHeightFor(double availableHeight) const;

    // --- calls from the application ----------------------------------------
    // A new capture was taken and the palette is showing: a fresh use starts
    // from the captured text.
    void openForCapture();
    // A transform hotkey asked for `transformId` while the palette is open (or
    // just opened for it): selects and runs it; with `skipPreview` a finished,
    // non-empty result is accepted at once. An id not in the list does nothing.
    void run(const QString& transformId, bool skipPreview);

    // --- input from the views --------------------------------------------
    // The palette-wide key handler; true when the key was handled (an
    // ignored key goes on to the search field).
    bool handleKeyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    // The search field was edited (the whole text).
    void onSearchChanged(const QString& text);
    // A click on the row of list index `index`, or Enter.
    void onSelect(int index);
    void moveSelection(int delta);
    // A click on a chain step (n applied steps; 0 = back to the source text).
    void jumpChainTo(qsizetype n);
    void chainResult();
    bool undoChain();
    void redoChain();
    QCoro::Task<> accept();
    void dismiss();
    void expandToFullWindow();
    void startDrag();
    // A vertical drag of the preview's resize handle (positive downwards).
    void onPreviewResizeDrag(double dy, double maxPreview);
    // Where the keyboard focus is: in the search field, and anywhere in the palette.
    void setFocusState(bool searchHasFocus, bool focusInsidePalette);

Q_SIGNALS:
    // Anything the views draw changed (one signal per change of state).
    void stateChanged();
    // The preview's text grew (streaming) or was replaced.
    void previewTextChanged();
    // The search field's text was set by the controller (cleared).
    void searchTextChanged(const QString& text);
    // Focus requests to the view.
    void focusSearchRequested(bool caretToEnd);
    void normalModeRequested();
    // An accept finished: the result was delivered (tests, diagnostics).
    void accepted(const QString& result);

private:
    void _select(int index, bool skipPreview);
    QCoro::Task<> _startRun(int index, TransformDefinition definition, QString text, bool skipPreview);
    void _resetPreview();
    void _releaseStream();
    QString _workingTextForCursor() const;
    void _restoreFocus();
    void _enterNormalMode();
    void _enterInsertMode();
    void _onSettingsChanged();
    void _clearSearch();

    Holders m_holders;
    PaletteCollaborators& m_collaborators;

    QString m_searchText;
    bool m_searchHasFocus = false;
    bool m_focusInside = false;
    bool m_vimMode = false;
    int m_selectedIndex = 0;
    std::optional<TransformDefinition> m_previewTransform;
    std::optional<QString> m_previewText;
    bool m_isStreaming = false;
    std::optional<QString> m_previewError;
    QPointer<TransformRunStream> m_stream;
    bool m_applyWhenDone = false;
    bool m_accepting = false;
    // Counts palette uses (captures); an accept finishing late leaves a newer use alone.
    int m_useSerial = 0;
    PaletteChain m_chain;
    double m_previewHeight = 160;
    QTimer* m_previewHeightSaveTimer = nullptr;
};
