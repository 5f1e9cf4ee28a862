/*
 * Holds the palette's state: the selection, one preview run at a time and the chain of committed
 * steps. Choosing a transform starts a run whose stream fills the preview; the result is then
 * either delivered by accept() or committed by chainResult(), which makes it the input of the next
 * run. Moving the selection, searching and stepping through the chain all drop the preview through
 * _resetPreview(). Focus works as a loop: the controller emits requests, and what the view reports
 * back through setFocusState() decides the vim mode. openForCapture() begins a new use and makes
 * an accept() still waiting on the old one void.
 */
#include "ui/palette/palette_controller.h"

#include "state/all_transforms_notifier.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/captured_text_notifier.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_transforms_notifier.h"
#include "state/palette_working_text_notifier.h"
#include "state/persisted_id_set_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "ui/palette/palette_collaborators.h"
#include "ui/palette/palette_key_map.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace {

// Off unless asked for (QT_LOGGING_RULES="tandry.palette.debug=true").
Q_LOGGING_CATEGORY(lcPalette, "tandry.palette", QtInfoMsg)

} // namespace

PaletteController::PaletteController(Holders holders, PaletteCollaborators& collaborators, QObject* parent)
    : QObject(parent), m_holders(holders), m_collaborators(collaborators) {
    // Later settings changes are followed for vim mode only. The preview height is read once here,
    // after which this object's value leads and is written back by the timer.
    const AppSettings& settings = m_holders.settings.value();
    m_vimMode = settings.vimModeEnabled;
    m_previewHeight = settings.palettePreviewHeight;

    m_previewHeightSaveTimer = new QTimer(this);
    m_previewHeightSaveTimer->setSingleShot(true);
    m_previewHeightSaveTimer->setInterval(kPreviewHeightSaveDelayMs);
    connect(m_previewHeightSaveTimer, &QTimer::timeout, this,
            [this] { m_holders.settings.setPalettePreviewHeight(m_previewHeight); });

    connect(&m_holders.transforms, &StateNotifierBase::changed, this, &PaletteController::stateChanged);
    connect(&m_holders.workingText, &StateNotifierBase::changed, this, &PaletteController::stateChanged);
    connect(&m_holders.settings, &StateNotifierBase::changed, this, &PaletteController::_onSettingsChanged);
}

PaletteController::~PaletteController() {
    // A height change younger than the debounce is dropped with the palette.
    m_previewHeightSaveTimer->stop();
    _releaseStream();
}

const PaletteTransforms& PaletteController::paletteList() const {
    return m_holders.transforms.value();
}

QString PaletteController::workingText() const {
    return m_holders.workingText.value();
}

// The mode is not stored anywhere: with vim mode on, focus in the search field is insert and focus
// elsewhere is normal.
std::optional<PaletteVimMode> PaletteController::vimModeBadge() const {
    if (!m_vimMode)
        return std::nullopt;
    return m_searchHasFocus ? PaletteVimMode::insert : PaletteVimMode::normal;
}

// A run that ended with neither text nor error shows nothing, although m_previewTransform is still
// set.
bool PaletteController::previewShown() const {
    return m_previewTransform && (m_isStreaming || m_previewError || (m_previewText && !m_previewText->isEmpty()));
}

// Partial output does not count: the run must have ended without an error and left some text.
// accept() uses the same test to decide whether the preview is its result.
bool PaletteController::canChain() const {
    return m_previewTransform && !m_isStreaming && !m_previewError && m_previewText && !m_previewText->isEmpty();
}

// A preview in any state blocks this, so accepting during a run or after a failed one does nothing
// instead of delivering the chain beneath it.
bool PaletteController::canAcceptChain() const {
    return !m_previewTransform && m_chain.isNotEmpty();
}

double PaletteController::maxPreviewFor(double availableHeight) {
    // The floor keeps the upper bound from falling below the minimum in a low window; std::clamp
    // is undefined when its bounds are reversed.
    return std::max(availableHeight - kPaletteChromeHeight, kMinPreviewHeight);
}

double PaletteController::previewHeightFor(double availableHeight) const {
    // Only the returned value is limited. A stored height of 300 in a window that allows 220 gives
    // 220, and 300 again once there is room.
    return std::clamp(m_previewHeight, kMinPreviewHeight, maxPreviewFor(availableHeight));
}

// --- keys -------------------------------------------------------------------

bool PaletteController::handleKeyPress(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    // The return value tells whether the key was consumed. Repeats of a held key are not treated
    // as palette keys and are passed on.
    if (autoRepeat)
        return false;
    const unsigned state = m_vimMode && !m_searchHasFocus ? PaletteKeyState::vimNormal : 0u;
    const std::optional<PaletteKey> action = lookUpKey(paletteKeyMap(), key, modifiers, state);
    if (!action)
        return false;
    switch (*action) {
    case PaletteKey::escape:
        // In vim mode Escape takes two presses from the search field: the first leaves insert
        // mode, the second dismisses.
        if (m_vimMode && m_searchHasFocus)
            _enterNormalMode();
        else
            dismiss();
        return true;
    case PaletteKey::down:
        moveSelection(+1);
        return true;
    case PaletteKey::up:
        moveSelection(-1);
        return true;
    case PaletteKey::insertMode:
        _enterInsertMode();
        return true;
    case PaletteKey::chain:
        // Consumed even when there is nothing to chain, so the key does not fall through to the
        // focused widget.
        if (canChain())
            chainResult();
        return true;
    case PaletteKey::redo:
        redoChain();
        return true;
    case PaletteKey::undo:
        // With no preview and no applied step this returns false, leaving the key to whichever
        // widget has the focus.
        return undoChain();
    case PaletteKey::accept:
        accept();
        return true;
    case PaletteKey::select:
        onSelect(m_selectedIndex);
        return true;
    }
    return false;
}

// --- selection and runs -----------------------------------------------------

void PaletteController::onSelect(int index) {
    _select(index, false);
}

// Choosing the same transform again means different things by state: it is ignored while the run
// is streaming, accepts the result once text is there, and starts afresh after an error. Another
// transform replaces the preview with its own run. With no working text only the selection moves.
void PaletteController::_select(int index, bool skipPreview) {
    if (!m_focusInside)
        _restoreFocus();
    const QList<TransformDefinition>& list = paletteList().transforms;
    // Covers a search without matches too: m_selectedIndex is then 0 while the list is empty.
    if (index < 0 || index >= list.size())
        return;
    const TransformDefinition& definition = list[index];
    const QString text = m_holders.workingText.value();
    if (text.isEmpty()) {
        m_selectedIndex = index;
        Q_EMIT stateChanged();
        return;
    }
    const bool samePreview = m_previewTransform && m_previewTransform->id == definition.id;
    if (samePreview && m_isStreaming)
        return;
    if (samePreview && !m_previewError && m_previewText) {
        accept();
        return;
    }
    _startRun(index, definition, text, skipPreview);
}

// The definition and text are taken by value because the list and the working text may change
// while the argument dialog is open. Without an argument nothing suspends, and the run has started
// by the time the call returns.
QCoro::Task<> PaletteController::_startRun(int index, TransformDefinition definition, QString text, bool skipPreview) {
    QPointer<PaletteController> self(this);

    std::optional<QString> argument;
    if (definition.requiresArgument) {
        argument = co_await m_collaborators.askArgument(definition.name, definition.argumentLabel.value_or(QString()),
                                                        definition.argumentHint.value_or(QString()));
        if (!self)
            co_return;
        if (!argument) {
            _restoreFocus(); // the previous preview, if any, stays
            co_return;
        }
    }

    // The old run is given up only now that the argument is known. All fields are set before the
    // first signal, so listeners see the new run as a whole.
    _releaseStream();
    m_selectedIndex = index;
    m_previewTransform = definition;
    m_previewText.reset();
    m_previewError.reset();
    m_isStreaming = true;
    m_applyWhenDone = skipPreview;
    Q_EMIT stateChanged();
    Q_EMIT previewTextChanged();
    _restoreFocus();
    // Ids and sizes only: the user's text never goes to the log.
    qCDebug(lcPalette).noquote() << "run started:" << definition.id;

    std::unique_ptr<TransformRunStream> owned = m_collaborators.execute(definition, text, argument);
    // Ownership passes from the unique_ptr to the QObject parent, because _releaseStream()
    // disposes of the stream with deleteLater(); a smart pointer kept as well would delete it
    // twice.
    TransformRunStream* stream = owned.release();
    stream->setParent(this);
    m_stream = stream;
    // Each handler first checks that its run is still the current one: a
    // cancelled run's late events never reach the state.
    connect(stream, &TransformRunStream::output, this, [this, stream](const QString& whole) {
        if (m_stream != stream)
            return;
        // Each output carries the whole text so far and replaces the last. stateChanged is emitted
        // only when the text turns from empty to non-empty or back, since canChain() and
        // previewShown() look at nothing else in it; other updates need just previewTextChanged.
        const bool wasEmpty = !m_previewText || m_previewText->isEmpty();
        m_previewText = whole;
        qCDebug(lcPalette).noquote() << "preview:" << whole.size() << "chars";
        if (wasEmpty != whole.isEmpty())
            Q_EMIT stateChanged();
        Q_EMIT previewTextChanged();
    });
    connect(stream, &TransformRunStream::failed, this, [this, stream](const QString& error) {
        if (m_stream != stream)
            return;
        m_previewError = error;
        m_isStreaming = false;
        qCDebug(lcPalette).noquote() << "run failed:" << m_previewTransform->id;
        Q_EMIT stateChanged();
    });
    connect(stream, &TransformRunStream::finished, this, [this, stream] {
        if (m_stream != stream)
            return;
        // Has to be cleared before the accept() below, as canChain() refuses a streaming preview.
        m_isStreaming = false;
        qCDebug(lcPalette).noquote() << "run finished:" << m_previewTransform->id << "-"
                                     << m_previewText.value_or(QString()).size() << "chars";
        Q_EMIT stateChanged();
        if (m_applyWhenDone && !m_previewError && m_previewText && !m_previewText->isEmpty())
            accept();
    });
    // Started last, so that no signal is emitted before its handler is connected.
    stream->start();
}

void PaletteController::_releaseStream() {
    if (!m_stream)
        return;
    TransformRunStream* stream = m_stream;
    // Cleared before cancel(), so anything the cancellation triggers already finds this run no
    // longer current.
    m_stream = nullptr;
    stream->disconnect(this);
    stream->cancel();
    // Not deleted on the spot: this may run inside one of its own signals.
    stream->deleteLater();
}

// Leaves the selection and the chain alone and does not emit stateChanged; callers do that once
// their own changes are complete.
void PaletteController::_resetPreview() {
    _releaseStream();
    m_previewText.reset();
    m_previewTransform.reset();
    m_previewError.reset();
    m_isStreaming = false;
    m_applyWhenDone = false;
    Q_EMIT previewTextChanged();
}

void PaletteController::moveSelection(int delta) {
    const qsizetype length = paletteList().transforms.size();
    if (length == 0)
        return;
    // The selection stops at the ends instead of wrapping: in a list of five, +1 from index 4
    // stays at 4. The preview is dropped even then.
    m_selectedIndex = int(std::clamp<qsizetype>(m_selectedIndex + delta, 0, length - 1));
    _resetPreview();
    Q_EMIT stateChanged();
}

void PaletteController::onSearchChanged(const QString& text) {
    m_searchText = text;
    // The list recomputes synchronously from the query.
    m_holders.searchQuery.set(text);
    m_selectedIndex = 0;
    _resetPreview();
    Q_EMIT stateChanged();
}

// --- accept, dismiss, expand ------------------------------------------------

QCoro::Task<> PaletteController::accept() {
    QPointer<PaletteController> self(this);
    if (m_accepting || (!canChain() && !canAcceptChain()))
        co_return;
    m_accepting = true;
    // openForCapture() raises the serial and resets m_accepting itself, so an outdated accept()
    // can leave after its waits without touching the new use.
    const int use = m_useSerial;
    const bool fromPreview = canChain();
    const QString captured = m_holders.workingText.value();
    // Without a preview the working text is the result, since chaining and moving the cursor keep
    // it equal to the text at the cursor.
    const QString result = fromPreview ? *m_previewText : captured;

    // The history gets the whole path: two applied steps and an open preview give three rows, the
    // last running from the working text to the preview.
    QList<ChainStep> rows = m_chain.appliedSteps();
    if (fromPreview)
        rows.append(ChainStep{m_previewTransform->id, m_previewTransform->name, captured, *m_previewText});

    // Only locals from here to the end of the waits: the palette may be gone by then.
    PaletteCollaborators& collaborators = m_collaborators;
    // The window goes first because pasting needs the source application to be active again.
    co_await collaborators.hideWindow();
    const DeliveryOutcome outcome =
        co_await collaborators.deliver(result, std::move(rows), std::chrono::milliseconds(kPasteDelayMs));
    const char* how = outcome == DeliveryOutcome::pasted    ? "pasted"
                      : outcome == DeliveryOutcome::nothing ? "not delivered"
                                                            : "on the clipboard";
    qCDebug(lcPalette).noquote() << "accepted:" << result.size() << "chars" << how;
    // A new capture while the result was on its way belongs to a new use.
    if (!self || self->m_useSerial != use)
        co_return;
    m_holders.workingText.clear();
    m_holders.searchQuery.clear();
    _clearSearch();
    m_chain.clear();
    m_selectedIndex = 0;
    _resetPreview();
    m_accepting = false;
    Q_EMIT stateChanged();
    // Emitted last, when listeners already find the palette emptied. `result` is a local copy, so
    // the resets above do not affect it.
    Q_EMIT accepted(result);
}

// Discards the preview, the chain and the texts without delivering anything. The hide task is not
// awaited, as no later step depends on it.
void PaletteController::dismiss() {
    qCDebug(lcPalette) << "dismissed";
    _resetPreview();
    m_chain.clear();
    m_holders.workingText.clear();
    m_holders.searchQuery.clear();
    _clearSearch();
    m_selectedIndex = 0;
    Q_EMIT stateChanged();
    m_holders.appMode.setMode(AppMode::fullWindow);
    m_collaborators.hideWindow();
}

void PaletteController::expandToFullWindow() {
    // The editor takes over the text the chain has reached so far.
    m_holders.workingText.set(_workingTextForCursor());
    _resetPreview();
    const QList<TransformDefinition>& list = paletteList().transforms;
    if (m_selectedIndex >= 0 && m_selectedIndex < list.size()) {
        const TransformDefinition& definition = list[m_selectedIndex];
        m_holders.selectedTransformId.select(definition.id);
        // Adds the category to the groups already open, at most once, so the others stay expanded.
        QStringList groups = m_holders.expandedGroups.value();
        const QString key = transformCategoryKey(definition.category);
        if (!groups.contains(key))
            groups.append(key);
        m_holders.expandedGroups.setExpanded(groups);
    }
    // Cleared only after the selection has been looked up: this recomputes the list, and
    // m_selectedIndex would then point at a different transform.
    m_holders.searchQuery.clear();
    Q_EMIT stateChanged();
    m_collaborators.showFullWindow();
    m_holders.appMode.setMode(AppMode::fullWindow);
}

void PaletteController::startDrag() {
    m_collaborators.startWindowDrag();
}

// --- chain ------------------------------------------------------------------

QString PaletteController::_workingTextForCursor() const {
    // Derived from the captured text and the chain each time, so undo, redo and jumps need no
    // saved copy of the working text.
    return m_chain.workingText(m_holders.capturedText.value());
}

void PaletteController::chainResult() {
    if (!canChain())
        return;
    // Copies what it needs before _resetPreview() clears the preview. The output gets its own copy
    // because the step is moved into the chain.
    ChainStep step{m_previewTransform->id, m_previewTransform->name, m_holders.workingText.value(), *m_previewText};
    const QString output = step.outputText;
    m_chain.commit(std::move(step));
    qCDebug(lcPalette).noquote() << "chained: step" << m_chain.cursor();
    m_selectedIndex = 0;
    // Dropped before the working text changes, because that change emits stateChanged too and
    // would show the old preview beside the new text.
    _resetPreview();
    m_holders.workingText.set(output);
    _clearSearch();
    m_holders.searchQuery.clear();
    Q_EMIT stateChanged();
    _restoreFocus();
}

bool PaletteController::undoChain() {
    // An open preview is peeled off first, leaving the chain as it is. With two applied steps and
    // a preview, the first undo closes the preview, the next two move the cursor to 1 and 0, and a
    // fourth returns false.
    if (m_previewTransform) {
        _resetPreview();
        Q_EMIT stateChanged();
        return true;
    }
    if (m_chain.cursor() < 1)
        return false;
    m_chain.undo();
    m_selectedIndex = 0;
    _resetPreview();
    m_holders.workingText.set(_workingTextForCursor());
    Q_EMIT stateChanged();
    _restoreFocus();
    return true;
}

void PaletteController::redoChain() {
    // An open preview blocks redo, unlike undo, which closes it.
    if (m_previewTransform || m_chain.cursor() >= m_chain.steps().size())
        return;
    m_chain.redo();
    m_selectedIndex = 0;
    _resetPreview();
    m_holders.workingText.set(_workingTextForCursor());
    Q_EMIT stateChanged();
    _restoreFocus();
}

// `n` counts the steps left applied, as in the trail's jumpRequested(): 0 is the source text, and
// the chip at index i sends i + 1.
void PaletteController::jumpChainTo(qsizetype n) {
    m_chain.jumpTo(n);
    m_selectedIndex = 0;
    _resetPreview();
    m_holders.workingText.set(_workingTextForCursor());
    Q_EMIT stateChanged();
    _restoreFocus();
}

// --- calls from the application -------------------------------------------

void PaletteController::_clearSearch() {
    // Resets only the controller's copy and tells the listeners; the query that filters the list
    // is cleared separately by the callers.
    if (m_searchText.isEmpty())
        return;
    m_searchText.clear();
    Q_EMIT searchTextChanged(m_searchText);
}

void PaletteController::openForCapture() {
    ++m_useSerial;
    m_holders.workingText.set(m_holders.capturedText.value());
    _clearSearch();
    m_holders.searchQuery.clear();
    m_chain.clear();
    m_selectedIndex = 0;
    // Lets the new use accept at once, even while an earlier delivery is still under way.
    m_accepting = false;
    _resetPreview();
    Q_EMIT stateChanged();
    _restoreFocus();
}

// Looks only in the list as currently filtered; an id not in it does nothing. With skipPreview the
// result is accepted as soon as the run ends with text.
void PaletteController::run(const QString& transformId, bool skipPreview) {
    const QList<TransformDefinition>& list = paletteList().transforms;
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const TransformDefinition& d) { return d.id == transformId; });
    if (found != list.end())
        _select(int(found - list.begin()), skipPreview);
}

void PaletteController::_onSettingsChanged() {
    const bool vim = m_holders.settings.value().vimModeEnabled;
    if (vim == m_vimMode)
        return;
    m_vimMode = vim;
    Q_EMIT stateChanged();
    // Turning vim mode on while the search field has the focus moves to normal mode; turning it
    // off sends the focus to the field, since normal mode no longer exists.
    if (vim && m_searchHasFocus)
        _enterNormalMode();
    else if (!vim)
        Q_EMIT focusSearchRequested(false);
}

// --- preview height ---------------------------------------------------------

void PaletteController::onPreviewResizeDrag(double dy, double maxPreview) {
    // Dragging down makes the preview smaller: from 200, a dy of +15 gives 185 if the limits allow
    // it.
    const double candidate =
        std::clamp(m_previewHeight - dy, kMinPreviewHeight, std::max(maxPreview, kMinPreviewHeight));
    if (candidate == m_previewHeight)
        return;
    m_previewHeight = candidate;
    Q_EMIT stateChanged();
    // Starting a running timer restarts it, so a drag is saved once, after it has been still for
    // the whole delay.
    m_previewHeightSaveTimer->start();
}

// --- focus ------------------------------------------------------------------

void PaletteController::setFocusState(bool searchHasFocus, bool focusInsidePalette) {
    // Stored before the early return, because the focus can leave the palette from normal mode
    // without the search field's flag changing, and _select() relies on this value.
    m_focusInside = focusInsidePalette;
    if (searchHasFocus == m_searchHasFocus)
        return;
    m_searchHasFocus = searchHasFocus;
    Q_EMIT stateChanged();
}

void PaletteController::_restoreFocus() {
    if (m_vimMode)
        _enterNormalMode();
    else
        Q_EMIT focusSearchRequested(false);
}

// Only a request: the mode changes once the view has moved the focus and reported it through
// setFocusState().
void PaletteController::_enterNormalMode() {
    Q_EMIT normalModeRequested();
}

void PaletteController::_enterInsertMode() {
    Q_EMIT focusSearchRequested(true);
}
