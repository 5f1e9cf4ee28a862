// The palette's list model under QAbstractItemModelTester: rows with and
// without pins, the row offsets, selection marks and resets on search.

#include "support/test_app_state.h"

#include "state/all_transforms_notifier.h"
#include "state/app_settings_notifier.h"
#include "state/app_state.h"
#include "state/expanded_groups_notifier.h"
#include "state/filtered_transforms_notifier.h"
#include "state/palette_transforms_notifier.h"
#include "state/persisted_id_set_notifier.h"
#include "state/pinned_transforms_notifier.h"
#include "state/search_query_notifier.h"
#include "state/selected_transform_id_notifier.h"
#include "ui/palette/palette_transform_delegate.h"
#include "ui/palette/palette_transform_list_model.h"
#include "ui/theme/theme_manager.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the list model over the palette notifier of a test AppState, so pins and searches reach it
// through the state rather than by calls on the model. QAbstractItemModelTester watches the model
// throughout a test and ends the program when the model breaks the rules of Qt's item models. The
// tester is destroyed before the model, and the model before the state it reads.
class PaletteListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_state = makeTestAppState(m_dir);
        m_model = std::make_unique<PaletteTransformListModel>(m_state->paletteTransforms());
        m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<PaletteTransformListModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(PaletteListModelTest, WithoutPinsEveryRowIsATransform) {
    const auto& list = m_state->paletteTransforms().value().transforms;
    ASSERT_EQ(m_model->rowCount(), list.size());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        // Without pins there are no headers, so the row number and the index in the palette list
        // are the same.
        EXPECT_FALSE(index.data(PaletteTransformListModel::IsHeaderRole).toBool());
        EXPECT_EQ(index.data(PaletteTransformListModel::TransformIndexRole).toInt(), row);
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), list[row].name);
        EXPECT_EQ(index.data(Qt::SizeHintRole).toSize().height(), 56);
        EXPECT_EQ(index.data(PaletteTransformListModel::IsAiRole).toBool(), list[row].isAi);
        // The model marks the current row through IsSelectedRole, so the view's own selection
        // isn't needed.
        EXPECT_FALSE(index.flags() & Qt::ItemIsSelectable) << "rows never take focus or selection";
    }
    // Without headers an offset is just the number of rows above times 56, here 392.
    EXPECT_EQ(PaletteTransformListModel::entryOffset(7, 0), 7 * 56);
}

// Three pins give this layout: header in row 0, pins in rows 1 to 3, second header in row 4, and
// the remaining list from row 5. The two headers are the difference between the row count and the
// size of the list.
TEST_F(PaletteListModelTest, PinsAddHeadersAndRepeatThePinnedTransforms) {
    for (const char* id : {"case.snake", "case.upper", "format.trim"})
        m_state->pinnedTransforms().toggle(QString::fromLatin1(id));
    const PaletteTransforms& palette = m_state->paletteTransforms().value();
    ASSERT_EQ(palette.pinnedCount, 3);
    const int n = int(palette.transforms.size());
    EXPECT_EQ(m_model->rowCount(), n + 2);

    const QModelIndex first = m_model->index(0);
    EXPECT_TRUE(first.data(PaletteTransformListModel::IsHeaderRole).toBool());
    EXPECT_EQ(first.data().toString(), QStringLiteral("Pinned"));
    EXPECT_EQ(first.data(Qt::SizeHintRole).toSize().height(), 30);
    const QModelIndex second = m_model->index(4);
    EXPECT_EQ(second.data().toString(), QStringLiteral("All transforms"));
    EXPECT_TRUE(m_model->index(1).data(PaletteTransformListModel::IsPinnedRole).toBool());
    EXPECT_FALSE(m_model->index(5).data(PaletteTransformListModel::IsPinnedRole).toBool());

    // Every palette-list index maps to exactly one row and back.
    for (int i = 0; i < n; ++i) {
        // From the fourth entry on, the row is two more than the list index: index 2 is row 3, but
        // index 3 is row 5, because the second header lies between them.
        const int row = m_model->rowForTransformIndex(i);
        EXPECT_EQ(m_model->index(row).data(PaletteTransformListModel::TransformIndexRole).toInt(), i);
    }
    // Three pins: list index 4 starts at 30 + 3 x 56 + 30 + 56 = 284.
    EXPECT_EQ(PaletteTransformListModel::entryOffset(4, 3), 284);
    EXPECT_EQ(PaletteTransformListModel::entryOffset(1, 3), 30 + 56);
    int y = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Headers must return a negative index here. A missing value would turn into 0 and be
        // taken for the first transform.
        const int i = m_model->index(row).data(PaletteTransformListModel::TransformIndexRole).toInt();
        if (i >= 0) {
            EXPECT_EQ(PaletteTransformListModel::entryOffset(i, 3), y) << "row " << row;
        }
        // Adds up the heights the rows report, 30 for a header and 56 for a transform. Code that
        // scrolls by entryOffset would miss its row if the two ever differed.
        y += m_model->index(row).data(Qt::SizeHintRole).toSize().height();
    }
}

// A new search text rebuilds the list as one model reset, while moving the selection just reports
// changed data, so the rows stay in place.
TEST_F(PaletteListModelTest, SearchResetsTheModelAndSelectionMarksOneRow) {
    QSignalSpy resets(m_model.get(), &QAbstractItemModel::modelReset);
    m_state->searchQuery().set(QStringLiteral("snake"));
    EXPECT_EQ(resets.count(), 1);
    ASSERT_GT(m_model->rowCount(), 0);
    EXPECT_EQ(m_model->index(0).data(PaletteTransformListModel::TransformIdRole).toString(),
              QStringLiteral("case.snake"));
    m_state->searchQuery().set(QStringLiteral("zzzzqqq no such thing"));
    // A search without hits must leave a valid empty model, with no header rows left over.
    EXPECT_EQ(m_model->rowCount(), 0);
    m_state->searchQuery().clear();

    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    m_model->setSelectedIndex(5);
    // One signal is for the row that loses the mark and one for the row that gains it. If the old
    // row were not reported, a view could go on showing it as selected.
    EXPECT_EQ(changed.count(), 2);
    int marked = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        marked += m_model->index(row).data(PaletteTransformListModel::IsSelectedRole).toBool() ? 1 : 0;
    EXPECT_EQ(marked, 1);
}

// With one pin, row 0 is the first header, row 1 the pinned transform and row 3 the first
// transform below the second header, so both kinds of row are painted in each theme.
TEST_F(PaletteListModelTest, DelegatePaintsRowsOfTheirHeightsInBothThemes) {
    m_state->pinnedTransforms().toggle(QStringLiteral("tone.formal"));
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        m_state->appSettings().setThemeMode(mode);
        ThemeManager theme(m_state->appSettings(), [] { return false; });
        PaletteTransformDelegate delegate;
        QImage image(480, 56, QImage::Format_ARGB32);
        for (int row : {0, 1, 3}) {
            // Filled with the surface colour, so the pixels that differ later are the ones the
            // delegate has painted.
            image.fill(theme.current().color(SchemeRole::surface));
            QStyleOptionViewItem option;
            option.palette = theme.current().palette();
            const QModelIndex index = m_model->index(row);
            option.rect = QRect(0, 0, image.width(), 56);
            option.rect.setHeight(delegate.sizeHint(option, index).height());
            EXPECT_EQ(option.rect.height(), row == 0 ? 30 : 56);
            // Makes the painted transform the selected one, so rows 1 and 3 are drawn with the
            // selection mark. A header passes on its negative index.
            m_model->setSelectedIndex(index.data(PaletteTransformListModel::TransformIndexRole).toInt());
            QPainter painter(&image);
            delegate.paint(&painter, option, index);
            // Painting has to be finished before the pixels of the image are read.
            painter.end();
            // Something was drawn in the role colours, not on a blank row.
            int inked = 0;
            // Looks at every second pixel in both directions, up to the height of the row: 240 x
            // 28 samples for a transform and 240 x 15 for a header. More than 50 of them must
            // differ from the background.
            for (int x = 0; x < image.width(); x += 2)
                for (int y = 0; y < option.rect.height(); y += 2)
                    inked += image.pixel(x, y) != theme.current().color(SchemeRole::surface).rgba() ? 1 : 0;
            EXPECT_GT(inked, 50) << "row " << row;
        }
    }
}

} // namespace
