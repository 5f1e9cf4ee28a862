// The History view offscreen over a real SQLite history: the empty state,
// choosing a record by click and by Enter, copying its output by button, key
// and context menu, keeping the user's place across a refresh, accessible
// names, and pictures in both themes.

#include "ui/ui_test_fixture.h"

#include "state/recent_history_notifier.h"
#include "support/await_task.h"
#include "ui/editor/history_list_model.h"
#include "ui/editor/history_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCoroTask>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Each test gets its own shown view over the holder in state(). Records are written through the
// DAO and reach the view when the holder refreshes, so the tests insert, call refresh() and only
// then click, press keys or look at widgets.
class HistoryViewTest : public UiTestFixture {
protected:
    void SetUp() override {
        UiTestFixture::SetUp();
        QCoro::waitFor(state().recentHistory().refresh());
        m_view = std::make_unique<HistoryView>(state().recentHistory());
        m_view->resize(340, 420);
        m_view->show();
        // Keyboard focus belongs to the active window, so the key test's setFocus() on the list
        // relies on this.
        QApplication::setActiveWindow(m_view.get());
        // Row positions and clicks need a window that is really on screen. A fatal failure here
        // makes GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void TearDown() override {
        // The view goes first because it still refers to the history holder, which belongs to the
        // state the base class looks after.
        m_view.reset();
        UiTestFixture::TearDown();
    }

    // The name comes before the id here, while insertRecord() takes the id first. Both are
    // strings, so a swapped pair would compile without a word.
    void insert(const QString& input, const QString& output, const QString& name = QStringLiteral("UPPERCASE"),
                const QString& id = QStringLiteral("case.upper")) {
        ASSERT_TRUE(awaitTask(state().history().insertRecord(input, output, id, name)).isOk());
    }

    // Once the holder has read the database, the pending events are run too, so that posted layout
    // and repaint work is done before a test checks visibility or row positions.
    void refresh() {
        QCoro::waitFor(state().recentHistory().refresh());
        QCoreApplication::processEvents();
    }

    // The rectangle is in viewport coordinates, so clicks built from it must go to
    // list()->viewport() and not to the list itself.
    QRect rowRect(int row) const { return m_view->list()->visualRect(m_view->model().index(row)); }

    std::unique_ptr<HistoryView> m_view;
};

TEST_F(HistoryViewTest, EmptyHistoryShowsTheEmptyStateAndNoCopy) {
    // isVisible() is true only if the parents are shown as well, so these checks depend on SetUp()
    // having shown the view.
    EXPECT_TRUE(m_view->emptyLabel()->isVisible());
    EXPECT_FALSE(m_view->list()->isVisible());
    EXPECT_FALSE(m_view->copyButton()->isEnabled());
    EXPECT_FALSE(m_view->currentRecord().has_value());

    insert(QStringLiteral("hello"), QStringLiteral("HELLO"));
    // A single refresh must swap the label for the list, without the view being built again.
    refresh();
    EXPECT_FALSE(m_view->emptyLabel()->isVisible());
    EXPECT_TRUE(m_view->list()->isVisible());
    EXPECT_EQ(m_view->model().rowCount(), 1);
}

TEST_F(HistoryViewTest, ClickingARecordChoosesItAndTheButtonCopiesItsOutput) {
    insert(QStringLiteral("older input"), QStringLiteral("OLDER OUTPUT"));
    insert(QStringLiteral("newer input"), QStringLiteral("NEWER OUTPUT"), QStringLiteral("Title Case"),
           QStringLiteral("case.title"));
    refresh();
    // Created after the refresh, so the spy counts only what the click causes.
    QSignalSpy chosen(m_view.get(), &HistoryView::recordChosen);
    // Row 1 is the older record. Clicking below the top row proves that the choice follows the
    // click and does not simply fall on the newest record.
    QTest::mouseClick(m_view->list()->viewport(), Qt::LeftButton, {}, rowRect(1).center());
    ASSERT_EQ(chosen.count(), 1);
    const auto record = chosen.first().first().value<TransformHistoryData>();
    EXPECT_EQ(record.inputText, QStringLiteral("older input"));
    EXPECT_EQ(record.outputText, QStringLiteral("OLDER OUTPUT"));

    ASSERT_TRUE(m_view->copyButton()->isEnabled());
    // Puts other text on the clipboard first, so the match below can only come from the button.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    QSignalSpy copied(m_view.get(), &HistoryView::outputCopied);
    QTest::mouseClick(m_view->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("OLDER OUTPUT"));
    EXPECT_EQ(copied.count(), 1);
}

TEST_F(HistoryViewTest, KeysChooseAndCopyTheCurrentRecord) {
    insert(QStringLiteral("a"), QStringLiteral("A"));
    insert(QStringLiteral("b"), QStringLiteral("B"));
    refresh();
    QListView* list = m_view->list();
    list->setFocus();
    // B was inserted last and sits in row 0, with A in row 1. Down therefore makes A current and
    // Return chooses it; later, Up goes back to B before Ctrl+C copies it.
    list->setCurrentIndex(m_view->model().index(0));
    QTest::keyClick(list, Qt::Key_Down);
    QSignalSpy chosen(m_view.get(), &HistoryView::recordChosen);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.first().first().value<TransformHistoryData>().outputText, QStringLiteral("A"));

    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("B"));
}

TEST_F(HistoryViewTest, TheContextMenuOpensOrCopiesThatRecord) {
    insert(QStringLiteral("x"), QStringLiteral("copied from the menu"));
    refresh();
    // Made without a parent, so the unique_ptr must delete it. The menu is never opened; its
    // actions are triggered directly.
    std::unique_ptr<QMenu> menu(m_view->makeContextMenu(0, nullptr));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Open in editor"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Copy output"));
    QSignalSpy chosen(m_view.get(), &HistoryView::recordChosen);
    // Copying is tried before opening, so the count of zero shows that a copy does not also choose
    // the record.
    menu->actions()[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied from the menu"));
    EXPECT_EQ(chosen.count(), 0);
    menu->actions()[0]->trigger();
    EXPECT_EQ(chosen.count(), 1);
    // Only row 0 exists, so a menu for row 5 is refused with a null pointer.
    EXPECT_EQ(m_view->makeContextMenu(5, nullptr), nullptr);
}

TEST_F(HistoryViewTest, ARefreshKeepsTheChosenRecordCurrent) {
    insert(QStringLiteral("keep me"), QStringLiteral("KEEP ME"));
    insert(QStringLiteral("other"), QStringLiteral("OTHER"));
    refresh();
    // Newest first, "other" is row 0 and "keep me" is row 1.
    m_view->chooseRow(1);
    ASSERT_EQ(m_view->currentRecord()->inputText, QStringLiteral("keep me"));

    // The new record pushes "keep me" from row 1 to row 2. A view that kept the row number instead
    // of the record would now have "other" as current.
    insert(QStringLiteral("brand new"), QStringLiteral("BRAND NEW"));
    refresh();
    ASSERT_EQ(m_view->model().rowCount(), 3);
    EXPECT_EQ(m_view->model().index(0).data(HistoryListModel::InputLineRole).toString(), QStringLiteral("brand new"));
    ASSERT_TRUE(m_view->currentRecord().has_value());
    EXPECT_EQ(m_view->currentRecord()->inputText, QStringLiteral("keep me"));
    EXPECT_EQ(m_view->list()->currentIndex().row(), 2);
    EXPECT_TRUE(m_view->copyButton()->isEnabled());
}

TEST_F(HistoryViewTest, EveryControlAndRowHasAnAccessibleName) {
    insert(QStringLiteral("hello"), QStringLiteral("HELLO"));
    insert(QStringLiteral("Hello World"), QStringLiteral("hello-world"), QStringLiteral("kebab-case"),
           QStringLiteral("case.kebab"));
    refresh();
    EXPECT_EQ(m_view->accessibleName(), QStringLiteral("History"));
    EXPECT_EQ(m_view->list()->accessibleName(), QStringLiteral("History records"));
    EXPECT_EQ(m_view->copyButton()->accessibleName(), QStringLiteral("Copy output"));
    EXPECT_FALSE(m_view->emptyLabel()->accessibleName().isEmpty());

    // Qt owns the returned interface, so it is not deleted here.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_view->list());
    ASSERT_NE(list, nullptr);
    // Names are gathered from all children and searched, so the test does not depend on which
    // child index a row has.
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* child = list->child(i))
            names << child->text(QAccessible::Name);
    const QString time = m_view->model().index(0).data(HistoryListModel::TimeTextRole).toString();
    EXPECT_TRUE(names.contains(QStringLiteral("kebab-case, %1").arg(time))) << names.join(" | ").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("UPPERCASE, %1").arg(time))) << names.join(" | ").toStdString();
}

TEST_F(HistoryViewTest, PicturesInBothThemes) {
    insert(QStringLiteral("the quick brown fox"), QStringLiteral("THE QUICK BROWN FOX"));
    insert(QStringLiteral("{\"name\":\"Ada\",\"langs\":[\"en\",\"fr\"]}"),
           QStringLiteral("{\n  \"name\": \"Ada\",\n  \"langs\": [\"en\", \"fr\"]\n}"), QStringLiteral("Format JSON"),
           QStringLiteral("dev.json_pretty"));
    insert(QStringLiteral("hey can u send the report asap"),
           QStringLiteral("Could you please send the report at your earliest convenience?"), QStringLiteral("Formal"),
           QStringLiteral("tone.formal"));
    // The length of 30 covers the text after the embedded NUL; without it the input would end at
    // "tab".
    insert(QString::fromUtf8("line one\nline two\twith tab\0nul", 30), QStringLiteral("line-one"),
           QStringLiteral("kebab-case"), QStringLiteral("case.kebab"));
    // Hebrew input beside English output puts both writing directions into one row.
    insert(QString::fromUtf8("שלום עולם"), QStringLiteral("Hello world"), QStringLiteral("Translate to English"),
           QStringLiteral("translate.en"));
    refresh();
    // Row 1 is the second newest of the five records, the one with the line break, tab and NUL, so
    // the pictures show it as the chosen row.
    m_view->chooseRow(1);
    useTheme(ThemeMode::light);
    screenshot(*m_view, QStringLiteral("history_view_light"));
    // The same live view is pictured again, so it has to take on the new theme without being
    // rebuilt.
    useTheme(ThemeMode::dark);
    screenshot(*m_view, QStringLiteral("history_view_dark"));
}

} // namespace
