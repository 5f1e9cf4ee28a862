/*
 * Lays out the editor's widgets once, in the constructor, and joins them to the controller. The
 * input text is pulled by the controller through a callback, while results come back as one
 * signal, on which the output pane's whole state is set anew. The left column is a stack of pages,
 * and switches between them go through showHistory(), which keeps the tab buttons in step. The
 * banner and the history page may arrive after construction, and each can be replaced, or removed
 * by passing null.
 */
#include "ui/editor/full_window_screen.h"

#include "ui/editor/full_window_app_bar.h"
#include "ui/editor/full_window_controller.h"
#include "ui/editor/navigator_panel.h"
#include "ui/editor/text_input_pane.h"
#include "ui/editor/text_output_pane.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/theme_role_color.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QFrame* verticalDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("editorDivider"));
    line->setFixedWidth(1);
    line->setAttribute(Qt::WA_StyledBackground);
    return line;
}

// Takes the keyboard focus by Tab only, so a mouse click on a tab leaves the focus where it was.
QPushButton* tabButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    button->setCheckable(true);
    button->setProperty("chip", true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

FullWindowScreen::FullWindowScreen(FullWindowController& controller, AppActionCollection& actions, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("fullWindowScreen"));
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    m_appBar = new FullWindowAppBar(actions, this);

    auto* left = new QWidget(this);
    left->setFixedWidth(kNavigatorWidth);
    m_transformsTab = tabButton(tr("Transforms"), "transformsTab", left);
    m_historyTab = tabButton(tr("History"), "historyTab", left);
    m_transformsTab->setChecked(true);
    auto* tabs = new QButtonGroup(left);
    // Exclusive, so checking one tab unchecks the other, and a click on the checked tab cannot
    // leave both unchecked.
    tabs->setExclusive(true);
    tabs->addButton(m_transformsTab);
    tabs->addButton(m_historyTab);
    auto* tabRow = new QHBoxLayout();
    tabRow->setContentsMargins(10, 8, 6, 0);
    tabRow->setSpacing(6);
    tabRow->addWidget(m_transformsTab);
    tabRow->addWidget(m_historyTab);
    tabRow->addStretch(1);
    m_leftStack = new QStackedWidget(left);
    m_navigator = new NavigatorPanel(controller, m_leftStack);
    m_leftStack->addWidget(m_navigator);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addLayout(tabRow);
    leftColumn->addWidget(m_leftStack, 1);
    // A click checks the button before clicked() is emitted, so an enabled tab without a history
    // page would look chosen while the navigator stayed in view. setHistoryView() enables it.
    m_historyTab->setEnabled(false);

    m_input = new TextInputPane(this);
    m_output = new TextOutputPane(this);
    // The two panes share the width equally, whatever their footers say.
    m_input->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_output->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* columns = new QHBoxLayout();
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(left);
    columns->addWidget(verticalDivider(this));
    columns->addWidget(m_input, 1);
    columns->addWidget(verticalDivider(this));
    columns->addWidget(m_output, 1);

    // Kept as a member because setUpdateBanner() inserts into it later.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_appBar);
    m_column->addLayout(columns, 1);

    // The controller is held by reference and can outlive this screen. The guarded pointer makes
    // the callback answer with an empty string once the pane is gone.
    m_controller.setInputSource(
        [input = QPointer<TextInputPane>(m_input)] { return input ? input->text() : QString(); });
    connect(&m_controller, &FullWindowController::inputReplaced, m_input, &TextInputPane::setText);
    connect(&m_controller, &FullWindowController::outputStateChanged, this, &FullWindowScreen::_syncOutput);
    connect(m_output, &TextOutputPane::useAsInputClicked, &m_controller, &FullWindowController::useOutputAsInput);
    connect(m_output, &TextOutputPane::copyClicked, &m_controller, &FullWindowController::copyOutput);
    connect(m_transformsTab, &QAbstractButton::clicked, this, [this] { showHistory(false); });
    connect(m_historyTab, &QAbstractButton::clicked, this, [this] { showHistory(true); });
    // The list may be on the hidden page of the stack, so a request to focus it first has to bring
    // the navigator to the front.
    connect(&m_controller, &FullWindowController::focusListRequested, this, [this] { showHistory(false); });
    // The zero timer returns to the event loop before onFirstFrameDrawn() runs, and having the
    // screen as its context drops the call if the screen is destroyed first.
    connect(&m_controller, &FullWindowController::enteredEditor, this, [this] {
        m_navigator->scrollToHighlighted(false);
        // After the first frame of the editor.
        QTimer::singleShot(0, this, [this] { m_controller.onFirstFrameDrawn(); });
    });
    // The signal reports later changes only, so the state the controller already holds is fetched
    // once here.
    _syncOutput();
}

// The old banner is deleted first, which also takes it out of the layout, so the widget passed in
// must not be the one already in place.
void FullWindowScreen::setUpdateBanner(QWidget* banner) {
    delete m_banner;
    m_banner = banner;
    if (banner) {
        banner->setParent(this);
        // Index 1 is just below the app bar at 0; the columns move from 1 to 2.
        m_column->insertWidget(1, banner);
    }
}

// The stack becomes the parent of the new page. Adding it does not switch to it: the navigator is
// already in the stack and stays current until showHistory(true).
void FullWindowScreen::setHistoryView(QWidget* history) {
    delete m_history;
    m_history = history;
    if (history)
        m_leftStack->addWidget(history);
    m_historyTab->setEnabled(history != nullptr);
}

// Without a history page, a request for it changes neither the page nor the tabs. setChecked()
// does not emit clicked(), so the tab handlers that call this method are not entered again.
void FullWindowScreen::showHistory(bool shown) {
    if (shown && !m_history)
        return;
    m_leftStack->setCurrentWidget(shown ? m_history : static_cast<QWidget*>(m_navigator));
    (shown ? m_historyTab : m_transformsTab)->setChecked(true);
}

// Asks the stack, not the tab's checked state, so the answer follows the page really in view.
bool FullWindowScreen::isHistoryShown() const {
    return m_history && m_leftStack->currentWidget() == m_history;
}

// Passes all four values whatever changed, so each signal during a streamed run hands over the
// whole output so far, not just the new piece.
void FullWindowScreen::_syncOutput() {
    m_output->setState(TextOutputPane::State{m_controller.output(), m_controller.isRunning(), m_controller.error(),
                                             m_controller.runStats()});
}
