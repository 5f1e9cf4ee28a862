/*
 * Stacks the palette's strips, search field, list and preview in one column and connects them to
 * the controller, which holds the state. User actions go from the child widgets to the controller;
 * its stateChanged signal comes back through _sync, which pushes the whole state into the
 * children, while the preview text has a signal and a path of its own. Key presses are offered to
 * the controller before the focused widget sees them, and focus changes are reported to it.
 */
#include "ui/palette/command_palette_view.h"

#include "ui/palette/palette_chain_trail.h"
#include "ui/palette/palette_controller.h"
#include "ui/palette/palette_header_strip.h"
#include "ui/palette/palette_resize_handle.h"
#include "ui/palette/palette_result_preview.h"
#include "ui/palette/palette_search_field.h"
#include "ui/palette/palette_source_strip.h"
#include "ui/palette/palette_transform_list.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

CommandPaletteView::CommandPaletteView(PaletteController& controller, PaletteTransformsNotifier& transforms,
                                       QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("commandPalette"));
    setAccessibleName(tr("Command palette"));
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::ClickFocus);

    m_header = new PaletteHeaderStrip(this);
    m_trail = new PaletteChainTrail(this);
    m_source = new PaletteSourceStrip(this);
    m_search = new PaletteSearchField(this);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    divider->setFixedHeight(1);
    m_list = new PaletteTransformList(transforms, this);
    m_handle = new PaletteResizeHandle(this);
    m_preview = new PaletteResultPreview(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_trail);
    layout->addWidget(m_source);
    layout->addWidget(m_search);
    layout->addWidget(divider);
    // The list alone stretches, so it gives up height when the preview appears or grows.
    layout->addWidget(m_list, 1);
    layout->addWidget(m_handle);
    layout->addWidget(m_preview);

    // Views -> controller.
    connect(m_header, &PaletteHeaderStrip::dragStarted, &m_controller, &PaletteController::startDrag);
    connect(m_header, &PaletteHeaderStrip::expandClicked, &m_controller, &PaletteController::expandToFullWindow);
    connect(m_trail, &PaletteChainTrail::jumpRequested, &m_controller, &PaletteController::jumpChainTo);
    connect(m_search, &PaletteSearchField::edited, &m_controller, &PaletteController::onSearchChanged);
    connect(m_list, &PaletteTransformList::rowClicked, &m_controller, &PaletteController::onSelect);
    connect(m_preview, &PaletteResultPreview::chainClicked, &m_controller, &PaletteController::chainResult);
    // The upper limit is worked out from the palette's height at each drag step, so it stays right
    // after the palette has been resized.
    connect(m_handle, &PaletteResizeHandle::dragged, this,
            [this](double dy) { m_controller.onPreviewResizeDrag(dy, PaletteController::maxPreviewFor(height())); });

    // Controller -> views.
    connect(&m_controller, &PaletteController::stateChanged, this, &CommandPaletteView::_sync);
    connect(&m_controller, &PaletteController::previewTextChanged, this, &CommandPaletteView::_syncPreviewText);
    connect(&m_controller, &PaletteController::searchTextChanged, m_search, &PaletteSearchField::setText);
    // With caretToEnd, typing continues after the existing text instead of replacing a selection;
    // without it, caret and selection are not changed here.
    connect(&m_controller, &PaletteController::focusSearchRequested, this, [this](bool caretToEnd) {
        QLineEdit* edit = m_search->lineEdit();
        edit->setFocus(Qt::OtherFocusReason);
        if (caretToEnd) {
            edit->deselect();
            edit->setCursorPosition(edit->text().size());
        }
    });
    connect(&m_controller, &PaletteController::normalModeRequested, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(qApp, &QApplication::focusChanged, this, &CommandPaletteView::_onFocusChanged);

    // Every key goes through the palette's key map first.
    installEventFilter(this);
    m_search->lineEdit()->installEventFilter(this);
    // The connections above carry only later changes, so the controller's present search text,
    // state and preview text are fetched once by hand.
    m_search->setText(m_controller.searchText());
    _sync();
    _syncPreviewText();
}

CommandPaletteView::~CommandPaletteView() {
    // The children are destroyed later, in the QWidget destructor, and a focus change there could
    // still reach _onFocusChanged when this class's part of the object is already gone. Cutting
    // the connection first prevents that.
    disconnect(qApp, nullptr, this, nullptr);
}

bool CommandPaletteView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == this || watched == m_search->lineEdit())) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true stops the key here, so a key the controller handles is not also typed
        // into the search field. Other keys go on to the widget as usual.
        if (m_controller.handleKeyPress(key->key(), key->modifiers(), key->isAutoRepeat()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Claims that the focus has moved without moving it. Child widgets pass the request up to their
// parent, so Tab and Shift+Tab do not carry the focus out of the search field.
bool CommandPaletteView::focusNextPrevChild(bool) {
    return true;
}

void CommandPaletteView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _syncPreviewHeight();
}

void CommandPaletteView::_sync() {
    const PaletteChain& chain = m_controller.chain();
    m_trail->setVisible(chain.isNotEmpty());
    // A hidden trail keeps its old steps; they are replaced before it matters, since a chain that
    // is not empty sets them in this same pass.
    if (chain.isNotEmpty())
        m_trail->setChain(chain.stepNames(), chain.cursor(), !m_controller.previewTransform().has_value());
    m_source->setCapturedText(m_controller.workingText());
    m_search->setMode(m_controller.vimModeBadge());
    m_list->setSelectedIndex(m_controller.selectedIndex());

    const bool shown = m_controller.previewShown();
    PaletteResultPreview::State state;
    state.isStreaming = m_controller.isStreaming();
    state.error = m_controller.previewError();
    state.canChain = m_controller.canChain();
    state.applyWhenDone = m_controller.applyWhenDone();
    // A missing text and an empty one both count as no text. This flag is refreshed here and not
    // in _syncPreviewText, so it follows stateChanged rather than previewTextChanged.
    state.hasText = m_controller.previewText() && !m_controller.previewText()->isEmpty();
    m_preview->setState(state);
    m_handle->setVisible(shown);
    m_preview->setVisible(shown);
    _syncPreviewHeight();
}

void CommandPaletteView::_syncPreviewText() {
    m_preview->setText(m_controller.previewText().value_or(QString()));
}

// The height depends on both the controller's state and the palette's own height, so _sync and
// resizeEvent both call this. The cast drops any fraction of a pixel.
void CommandPaletteView::_syncPreviewHeight() {
    m_preview->setFixedHeight(int(m_controller.previewHeightFor(height())));
}

void CommandPaletteView::_onFocusChanged() {
    // Null when no widget of the application has the focus; both values passed to the controller
    // below are then false.
    QWidget* focused = QApplication::focusWidget();
    // A press on a strip, the resize handle or the preview text gives the
    // focus to the palette itself. Only vim mode's normal mode keeps it there;
    // otherwise typing belongs in the search field.
    if (focused == this && !m_controller.vimMode()) {
        // Moving the focus emits focusChanged again, and that nested call reports the search field
        // to the controller. Returning afterwards avoids reporting the outdated focus.
        m_search->lineEdit()->setFocus(Qt::MouseFocusReason);
        return;
    }
    // isAncestorOf does not count the widget itself, hence the separate comparison. It also
    // requires the same window, so focus in a separate popup window counts as outside.
    const bool inside = focused && (focused == this || isAncestorOf(focused));
    m_controller.setFocusState(focused == m_search->lineEdit(), inside);
}
