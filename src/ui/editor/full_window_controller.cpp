/*
 * Drives the full-window editor: it keeps the navigator's rows and cursor, and runs a transform on
 * the input text. State holders signal changes, the rows are rebuilt from them, and views are told
 * through signals to redraw, move the focus or replace the input. At most one run is current; a
 * serial number marks it, so signals from an earlier run are dropped. Starting a run, loading a
 * record or leaving during a run first releases the current one. Coroutines guard the controller
 * with a QPointer, since it may be destroyed while they wait.
 */
#include "ui/editor/full_window_controller.h"

#include "core/models/app_settings.h"
#include "core/models/model_tier.h"
#include "core/models/transform_category.h"
#include "core/utils/duration_format.h"
#include "state/app_mode_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_working_text_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "ui/editor/editor_collaborators.h"
#include "ui/editor/editor_key_map.h"
#include "ui/runs/transform_run_stream.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcEditor, "tandry.editor")

} // namespace

FullWindowController::FullWindowController(Holders holders, EditorCollaborators& collaborators, QObject* parent)
    : QObject(parent), m_holders(holders), m_collaborators(collaborators) {
    // These four holders decide which rows exist, so a change in any of them rebuilds the list.
    // The selected transform affects only the highlight.
    connect(&m_holders.filteredTransforms, &StateNotifierBase::changed, this, &FullWindowController::_recomputeRows);
    connect(&m_holders.expandedGroups, &StateNotifierBase::changed, this, &FullWindowController::_recomputeRows);
    connect(&m_holders.pinnedTransforms, &StateNotifierBase::changed, this, &FullWindowController::_recomputeRows);
    connect(&m_holders.searchQuery, &StateNotifierBase::changed, this, &FullWindowController::_recomputeRows);
    connect(&m_holders.selectedTransformId, &StateNotifierBase::changed, this, &FullWindowController::highlightChanged);
    connect(&m_holders.appMode, &StateNotifierBase::changed, this, [this] {
        if (m_holders.appMode.value() == AppMode::fullWindow)
            onEnteredEditor();
        else
            _onLeftEditor();
    });
    // The holders signal later changes only, so the first rows are computed here.
    _recomputeRows();
}

FullWindowController::~FullWindowController() {
    _releaseRun();
}

bool FullWindowController::isSearching() const {
    return !m_holders.searchQuery.value().isEmpty();
}

bool FullWindowController::isPinned(const QString& id) const {
    return m_holders.pinnedTransforms.contains(id);
}

std::optional<QString> FullWindowController::selectedTransformId() const {
    return m_holders.selectedTransformId.value();
}

// The cursor is an index and does not follow its row: after a rebuild it may stand on another one.
// It is pulled back into range, so with the cursor at 7 and 4 rows left it becomes 3. An empty
// list gives 0, which is then no valid row, and that is why users of the cursor check the bounds.
void FullWindowController::_recomputeRows() {
    m_rows = computeNavRows(m_holders.filteredTransforms.value(), isSearching(), m_holders.expandedGroups.value(),
                            m_holders.pinnedTransforms.value());
    if (m_cursor >= m_rows.size())
        m_cursor = m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1;
    if (m_cursor < 0)
        m_cursor = 0;
    Q_EMIT rowsChanged();
}

// While the list has the focus, the cursor's row is highlighted, headers included. Otherwise it is
// the row of the selected transform, and a header never matches.
bool FullWindowController::isRowHighlighted(int row) const {
    if (row < 0 || row >= m_rows.size())
        return false;
    if (m_listHasFocus)
        return row == m_cursor;
    const std::optional<TransformDefinition>& transform = m_rows[row].transform;
    const std::optional<QString> selected = m_holders.selectedTransformId.value();
    return transform && selected && transform->id == *selected;
}

// Follows the same rule as isRowHighlighted(). A header under the cursor gives none and does not
// fall back to the selection.
std::optional<TransformDefinition> FullWindowController::highlightedTransform() const {
    if (m_listHasFocus && m_cursor >= 0 && m_cursor < m_rows.size())
        return m_rows[m_cursor].transform;
    const std::optional<QString> selected = m_holders.selectedTransformId.value();
    if (!selected)
        return std::nullopt;
    // The search goes through the filtered transforms and not the rows, so the selected transform
    // is found whether or not its group is expanded.
    for (const TransformDefinition& definition : m_holders.filteredTransforms.value()) {
        if (definition.id == *selected)
            return definition;
    }
    return std::nullopt;
}

// --- navigator --------------------------------------------------------------

bool FullWindowController::handleListKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    // The flags are built afresh for each key press from the settings, the focus and the rows.
    // With Vim mode on and the search field focused, vimNavigation stays unset, so J is left to
    // the field as text.
    const bool vimMode = m_holders.settings.value().vimModeEnabled;
    unsigned state = 0;
    if (vimMode)
        state |= EditorKeyState::vimMode;
    if (vimMode && !m_searchHasFocus)
        state |= EditorKeyState::vimNavigation;
    if (!m_searchHasFocus)
        state |= EditorKeyState::outsideSearch;
    if (!m_rows.isEmpty())
        state |= EditorKeyState::hasRows;
    // False tells the caller that the key was not used here; true means it was consumed, even if
    // nothing changed.
    const std::optional<EditorKey> action = lookUpKey(editorKeyMap(), key, modifiers, state);
    if (!action)
        return false;
    // A held key acts once: holding Enter must not apply the transform again
    // and again, nor an arrow race through the list.
    if (autoRepeat)
        return true;
    switch (*action) {
    // Escape works in steps: from the search field it moves the focus to the list and keeps the
    // query, and pressed again there it clears the query. With no query left it is consumed
    // without effect.
    case EditorKey::escape:
        if (m_searchHasFocus)
            Q_EMIT focusListRequested();
        else if (isSearching())
            clearSearch();
        return true;
    case EditorKey::focusSearch:
        Q_EMIT focusSearchRequested();
        return true;
    case EditorKey::down:
        moveCursor(+1);
        return true;
    case EditorKey::up:
        moveCursor(-1);
        return true;
    case EditorKey::expand:
        expandAtCursor();
        return true;
    case EditorKey::collapse:
        collapseAtCursor();
        return true;
    case EditorKey::activate:
        activateCursor();
        return true;
    }
    return false;
}

// Both flags are stored before the signal, because listeners ask for the highlight, which depends
// on them.
void FullWindowController::setFocusState(bool listHasFocus, bool searchHasFocus) {
    if (listHasFocus == m_listHasFocus && searchHasFocus == m_searchHasFocus)
        return;
    m_listHasFocus = listHasFocus;
    m_searchHasFocus = searchHasFocus;
    Q_EMIT highlightChanged();
}

void FullWindowController::onSearchEdited(const QString& text) {
    // The cursor is reset before the query changes, so that listeners to the rebuilt rows already
    // find it at the top. It is set directly because the signal below announces the change once.
    m_cursor = 0;
    // The rows follow the query (the holder recomputes the filtered list).
    m_holders.searchQuery.set(text);
    Q_EMIT highlightChanged();
}

void FullWindowController::clearSearch() {
    Q_EMIT searchTextChanged(QString());
    m_holders.searchQuery.clear();
    _setCursor(0);
}

// Does not check the range: callers pass the index of an existing row, or 0, which is also allowed
// for an empty list.
void FullWindowController::_setCursor(int cursor) {
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    Q_EMIT highlightChanged();
}

void FullWindowController::_revealCursor() {
    Q_EMIT revealCursorRequested();
}

void FullWindowController::moveCursor(int delta) {
    // An empty list must return early, since std::clamp is undefined when the upper bound, here
    // -1, lies below the lower one.
    if (m_rows.isEmpty())
        return;
    // The cursor stops at both ends and does not wrap: on row 4 of 5, a step of +1 gives 4 again
    // and nothing is signalled.
    const int next = std::clamp(m_cursor + delta, 0, int(m_rows.size()) - 1);
    if (next == m_cursor)
        return;
    _setCursor(next);
    _revealCursor();
}

void FullWindowController::activateCursor() {
    if (m_cursor < 0 || m_cursor >= m_rows.size())
        return;
    // A copy, because toggling the group rebuilds m_rows and would leave a reference dangling.
    const NavRow row = m_rows[m_cursor];
    if (row.isHeader()) {
        m_holders.expandedGroups.toggle(row.groupKey);
        _revealCursor();
        return;
    }
    // The lambda captures nothing and takes its values as parameters, since parameters are kept in
    // the coroutine while captures would vanish with the temporary lambda. The focus goes back to
    // the list even if the transform was not run, for example after a cancelled argument dialog.
    [](QPointer<FullWindowController> self, TransformDefinition definition) -> QCoro::Task<> {
        co_await self->applyTransform(std::move(definition));
        if (self)
            Q_EMIT self->focusListRequested();
    }(QPointer<FullWindowController>(this), *row.transform);
}

void FullWindowController::expandAtCursor() {
    if (m_cursor < 0 || m_cursor >= m_rows.size() || !m_rows[m_cursor].isHeader())
        return;
    // On a collapsed header the first press opens the group and a second one steps to its first
    // transform. On a transform row the method does nothing.
    if (!m_rows[m_cursor].isExpanded) {
        m_holders.expandedGroups.toggle(m_rows[m_cursor].groupKey);
        _revealCursor();
        return;
    }
    // The next row is a header when the group shows no rows; the cursor then stays.
    if (m_cursor + 1 < m_rows.size() && !m_rows[m_cursor + 1].isHeader())
        moveCursor(+1);
}

void FullWindowController::collapseAtCursor() {
    if (m_cursor < 0 || m_cursor >= m_rows.size())
        return;
    const NavRow& row = m_rows[m_cursor];
    if (row.isHeader()) {
        if (row.isExpanded) {
            m_holders.expandedGroups.toggle(row.groupKey);
            _revealCursor();
        }
        return;
    }
    // From a transform the cursor goes to the nearest header above it. With a header at 2 and the
    // cursor at 5, the first press moves to 2 and the next collapses that group.
    for (int i = m_cursor - 1; i >= 0; --i) {
        if (m_rows[i].isHeader()) {
            _setCursor(i);
            _revealCursor();
            return;
        }
    }
}

void FullWindowController::expandAllGroups() {
    QStringList keys;
    const QList<TransformDefinition>& filtered = m_holders.filteredTransforms.value();
    // The pinned group is included as soon as one filtered transform is pinned, so the loop stops
    // at the first match.
    for (const TransformDefinition& definition : filtered) {
        if (m_holders.pinnedTransforms.contains(definition.id)) {
            keys.append(NavRow::kPinnedGroupKey);
            break;
        }
    }
    // Several transforms share a category, so a key is added only when it is not yet in the list.
    for (const TransformDefinition& definition : filtered) {
        const QString key = transformCategoryKey(definition.category);
        if (!keys.contains(key))
            keys.append(key);
    }
    m_holders.expandedGroups.setExpanded(keys);
}

void FullWindowController::collapseAllGroups() {
    m_holders.expandedGroups.collapseAll();
}

void FullWindowController::toggleGroup(const QString& groupKey) {
    m_holders.expandedGroups.toggle(groupKey);
}

void FullWindowController::togglePin(const QString& transformId) {
    m_holders.pinnedTransforms.toggle(transformId);
}

void FullWindowController::onTransformRowClicked(int row) {
    if (row < 0 || row >= m_rows.size() || m_rows[row].isHeader())
        return;
    // The cursor moves before the focus is requested, so the list gains the focus with the clicked
    // row already current.
    _setCursor(row);
    Q_EMIT focusListRequested();
    applyTransform(*m_rows[row].transform);
}

// --- runs -------------------------------------------------------------------

QCoro::Task<> FullWindowController::applyTransform(TransformDefinition definition) {
    QPointer<FullWindowController> self(this);
    // The input is read once, before any dialog opens, so later edits do not change what is run or
    // recorded. Without a source for the text it counts as empty and nothing starts.
    const QString input = m_inputText ? m_inputText() : QString();
    if (input.isEmpty())
        co_return;
    std::optional<QString> argument;
    if (definition.requiresArgument) {
        argument = co_await m_collaborators.askArgument(definition.name, definition.argumentLabel.value_or(QString()),
                                                        definition.argumentHint.value_or(QString()));
        // Nothing has been changed up to here, so cancelling leaves the previous output, and even
        // a run in progress, as they were.
        if (!self || !argument)
            co_return;
    }
    m_holders.selectedTransformId.select(definition.id);
    _releaseRun();
    // Only AI runs have statistics. The clock starts here, after the old run was released and
    // before the new one is created.
    const std::optional<TransformRunStats> stats = definition.isAi ? _startRunStats(definition) : std::nullopt;
    m_output.clear();
    m_error.reset();
    m_isRunning = true;
    m_runStats = stats;
    Q_EMIT outputStateChanged();

    qCInfo(lcEditor).noquote() << "editor run started:" << definition.id;
    // The handlers below keep this number and compare it with the current one. If a run had 7,
    // releasing it makes the count 8 and the next run gets 9, so a late signal from 7 is ignored.
    const int serial = ++m_runSerial;
    std::unique_ptr<TransformRunStream> run = m_collaborators.execute(definition, input, argument);
    // Ownership passes from the unique_ptr to the Qt parent, so the run is also destroyed with the
    // controller.
    m_run = run.release();
    m_run->setParent(this);
    connect(m_run, &TransformRunStream::output, this, [this, serial](const QString& text) {
        if (serial != m_runSerial)
            return;
        // The text replaces the output and is not appended, so the signal has to carry the whole
        // output so far.
        m_output = text;
        Q_EMIT outputStateChanged();
    });
    connect(m_run, &TransformRunStream::failed, this, [this, serial, id = definition.id](const QString& text) {
        if (serial != m_runSerial)
            return;
        qCInfo(lcEditor).noquote() << "editor run failed:" << id;
        m_error = text;
        // A partial output is dropped, so an error is not shown beside half a result.
        m_output.clear();
        m_isRunning = false;
        _stopRunClock();
        Q_EMIT outputStateChanged();
    });
    connect(m_run, &TransformRunStream::finished, this, [this, serial, definition, input] {
        if (serial != m_runSerial)
            return;
        qCInfo(lcEditor).noquote() << "editor run finished:" << definition.id;
        m_isRunning = false;
        // The clock stops before the signal, so listeners already see the final elapsed time.
        _stopRunClock();
        if (m_runStats && m_runStats->elapsed())
            qCInfo(lcEditor).noquote() << "editor run statistics:" << formatElapsed(*m_runStats->elapsed())
                                       << modelTierLabel(m_runStats->tier()) << m_runStats->model().value_or(QString());
        Q_EMIT outputStateChanged();
        // A run that finishes after reporting a failure is not recorded.
        if (!m_error)
            _recordHistory(definition, input, m_output);
    });
    // Started last, once the handlers are connected, so that no early signal is lost.
    m_run->start();
}

std::optional<TransformRunStats> FullWindowController::_startRunStats(const TransformDefinition& definition) {
    const TransformRunPlan plan = m_collaborators.planFor(definition);
    m_runClock.restart();
    return TransformRunStats(plan.tier, m_holders.settings.value().modelTierOverride.has_value(), plan.modelId,
                             QDateTime::currentDateTime());
}

void FullWindowController::_stopRunClock() {
    // An invalid clock means that no time is being measured, so a second call does nothing and
    // keeps the first result.
    if (!m_runClock.isValid())
        return;
    const auto elapsed = std::chrono::milliseconds(m_runClock.elapsed());
    m_runClock.invalidate();
    if (m_runStats)
        m_runStats = m_runStats->finished(elapsed);
}

void FullWindowController::_releaseRun() {
    // The old run's handlers see a newer serial and do nothing.
    ++m_runSerial;
    // The run is deleted later and not at once, because a listener may get here from within one of
    // the run's own signals. Whatever cancel() emits is already stopped by the new serial.
    if (m_run) {
        m_run->cancel();
        m_run->disconnect(this);
        m_run->deleteLater();
    }
    m_run = nullptr;
}

QCoro::Task<> FullWindowController::_recordHistory(TransformDefinition definition, QString input, QString output) {
    if (output.isEmpty())
        co_return;
    QPointer<FullWindowController> self(this);
    // The reference is taken before the wait, so that the coroutine does not go through the
    // controller afterwards. The record is still stored if the controller is destroyed meanwhile;
    // just the signal is then skipped.
    EditorCollaborators& collaborators = m_collaborators;
    // A named step: GCC 12 destroys a braced temporary argument of a coroutine twice.
    const ChainStep step{definition.id, definition.name, input, output};
    const bool stored = co_await collaborators.recordHistory(step);
    if (!stored) {
        qCWarning(lcEditor) << "a history entry could not be stored";
        co_return;
    }
    qCInfo(lcEditor).noquote() << "editor history recorded:" << definition.id;
    if (self)
        Q_EMIT self->historyRecorded();
}

void FullWindowController::useOutputAsInput() {
    if (m_output.isEmpty() || m_isRunning)
        return;
    // The copy keeps the text unchanged for the slots of inputReplaced, even if one of them alters
    // the output.
    const QString text = m_output;
    Q_EMIT inputReplaced(text);
    m_output.clear();
    m_error.reset();
    m_runStats.reset();
    Q_EMIT outputStateChanged();
}

// Works during a run too, and then copies the output received so far.
void FullWindowController::copyOutput() {
    if (!m_output.isEmpty())
        m_collaborators.copyToClipboard(m_output);
}

void FullWindowController::loadRecord(const QString& input, const QString& output) {
    // The run is released first, so that its late output cannot overwrite the record. The clock is
    // just invalidated, as the statistics are discarded anyway.
    _releaseRun();
    m_runClock.invalidate();
    Q_EMIT inputReplaced(input);
    m_output = output;
    m_error.reset();
    m_isRunning = false;
    m_runStats.reset();
    Q_EMIT outputStateChanged();
}

// Without a run in progress nothing is touched, so a finished output is still there when the user
// returns.
void FullWindowController::_onLeftEditor() {
    // The palette took the window: a run still streaming would go on spending
    // tokens and then write history nobody asked for. The input stays.
    if (!m_isRunning)
        return;
    qCInfo(lcEditor) << "editor run cancelled: the editor was left";
    _releaseRun();
    _stopRunClock();
    m_isRunning = false;
    m_output.clear();
    m_runStats.reset();
    Q_EMIT outputStateChanged();
}

void FullWindowController::onEnteredEditor() {
    const QString handedOver = m_holders.handedOverText.value();
    qCInfo(lcEditor).noquote() << "editor entered with" << handedOver.size() << "captured characters";
    if (!handedOver.isEmpty()) {
        Q_EMIT inputReplaced(handedOver);
        // The handed-over text stays in its holder until onFirstFrameDrawn() clears it.
        m_clearHandedOverAfterFrame = true;
    }
    // A transform chosen elsewhere (the palette's expand) is the one to show.
    if (const std::optional<QString> selected = m_holders.selectedTransformId.value()) {
        // The cursor goes to the first row with the selected transform. If no row shows it, for
        // example because the query filters it out, the cursor stays where it was.
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].transform && m_rows[i].transform->id == *selected) {
                _setCursor(i);
                _revealCursor();
                break;
            }
        }
    }
    Q_EMIT enteredEditor();
}

void FullWindowController::onFirstFrameDrawn() {
    if (m_holders.settings.value().vimModeEnabled)
        Q_EMIT focusListRequested();
    // The flag makes the clearing happen once per handover, so further calls do not touch the
    // holder.
    if (!m_clearHandedOverAfterFrame)
        return;
    m_clearHandedOverAfterFrame = false;
    m_holders.handedOverText.clear();
}
