// The tier selector: its texts for every combination of override and
// highlighted transform, the menu rows for configured and missing models, and
// the widget offscreen (label, lock look, menu, choosing an entry, keys,
// accessible names) with pictures of the open menu in both themes.

#include "ui/ui_test_fixture.h"

#include "ai/ai_provider.h"
#include "ai/model_config.h"
#include "core/preferences/preference_store.h"
#include "state/model_config_notifier.h"
#include "ui/editor/model_tier_selector.h"
#include "ui/editor/tier_menu_row.h"
#include "ui/editor/tier_menu_row_widget.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QToolTip>
#include <QWidgetAction>

namespace {

// A typed empty optional for tables and comparisons. It stands for "no override", and in the label
// table also for "no transform tier".
std::optional<ModelTier> none() {
    return std::nullopt;
}

// ---- texts without a display ------------------------------------------------

struct LabelCase {
    // Empty means Auto. A set value decides the label alone: standard over a light transform gives
    // just "Standard".
    std::optional<ModelTier> override;
    // Matters only while there is no override; it is then added after "Auto", as in "Auto ·
    // Light".
    std::optional<ModelTier> transformTier;
    QString label;
};

TEST(TierSelectorTexts, ButtonLabelFollowsOverrideThenTransformTier) {
    const LabelCase cases[] = {
        {none(), none(), QStringLiteral("Auto")},
        {none(), ModelTier::light, QStringLiteral("Auto · Light")},
        {none(), ModelTier::advanced, QStringLiteral("Auto · Advanced")},
        {ModelTier::advanced, none(), QStringLiteral("Advanced")},
        {ModelTier::standard, ModelTier::light, QStringLiteral("Standard")},
    };
    for (const LabelCase& c : cases)
        EXPECT_EQ(tier_selector::buttonLabel(c.override, c.transformTier), c.label) << c.label.toStdString();
}

TEST(TierSelectorTexts, ToolTipTellsWhetherTheTierIsLocked) {
    // The tooltip is made from the override alone, so unlike the label it does not change with the
    // highlighted transform.
    EXPECT_EQ(tier_selector::toolTip(none()), QStringLiteral("Model tier: Auto — each transform uses its own tier"));
    EXPECT_EQ(tier_selector::toolTip(ModelTier::advanced),
              QStringLiteral("Model tier locked to Advanced for every AI transform"));
    EXPECT_EQ(tier_selector::toolTip(ModelTier::light),
              QStringLiteral("Model tier locked to Light for every AI transform"));
}

TEST(TierSelectorTexts, ChoicesMapToOverridesAndBack) {
    // Auto has no tier of its own: it maps to the empty optional, which is also how "no override"
    // is held in the settings.
    EXPECT_EQ(tierForChoice(TierChoice::automatic), none());
    EXPECT_EQ(tierForChoice(TierChoice::light), ModelTier::light);
    EXPECT_EQ(tierForChoice(TierChoice::standard), ModelTier::standard);
    EXPECT_EQ(tierForChoice(TierChoice::advanced), ModelTier::advanced);
    // The round trip runs over the shared list of choices, so a choice added there is checked as
    // well.
    for (const TierChoice choice : kAllTierChoices)
        EXPECT_EQ(choiceForTier(tierForChoice(choice)), choice);
}

struct RowsCase {
    const char* name;
    ModelConfig config;
    std::optional<ModelTier> override;
    // Expected rows in menu order: Auto, Light, Standard, Advanced. Each lists title, detail,
    // isMissing and isActive, so "false, true" at the end means a usable row that is the current
    // choice.
    QList<TierMenuRow> rows;
};

TEST(TierSelectorTexts, MenuRowsNameTheModelOfEachTierOrSayWhatIsMissing) {
    const QString auto_ = QStringLiteral("Auto");
    const QString decides = QStringLiteral("Each transform decides");
    const QString missing = QStringLiteral("No model configured");
    // A base for two cases. withModel() leaves it unchanged and returns the altered configuration,
    // so the case without models still sees none.
    const ModelConfig ollama = ModelConfig().withProvider(AiProvider::ollama);
    // A tier shows the user's own model if there is one, then the provider's catalogue model, and
    // otherwise the "No model configured" text with isMissing set. A model name of blanks counts
    // as none: in the last case Standard is "  " and is expected as missing. Exactly one row is
    // active in each case, and Auto is never missing.
    const RowsCase cases[] = {
        {"catalogue models, no override",
         ModelConfig(),
         none(),
         {{auto_, decides, false, true},
          {"Light", "gemini-3.1-flash-lite", false, false},
          {"Standard", "gemini-3.5-flash", false, false},
          {"Advanced", "gemini-3.1-pro-preview", false, false}}},
        {"override advanced",
         ModelConfig(),
         ModelTier::advanced,
         {{auto_, decides, false, false},
          {"Light", "gemini-3.1-flash-lite", false, false},
          {"Standard", "gemini-3.5-flash", false, false},
          {"Advanced", "gemini-3.1-pro-preview", false, true}}},
        {"user's own model wins over the catalogue",
         ModelConfig().withModel(ModelTier::standard, "gemini-custom"),
         ModelTier::standard,
         {{auto_, decides, false, false},
          {"Light", "gemini-3.1-flash-lite", false, false},
          {"Standard", "gemini-custom", false, true},
          {"Advanced", "gemini-3.1-pro-preview", false, false}}},
        {"provider without catalogue models",
         ollama,
         none(),
         {{auto_, decides, false, true},
          {"Light", missing, true, false},
          {"Standard", missing, true, false},
          {"Advanced", missing, true, false}}},
        {"one chosen model, a blank one and none",
         ollama.withModel(ModelTier::light, "llama3.2").withModel(ModelTier::standard, "  "),
         ModelTier::light,
         {{auto_, decides, false, false},
          {"Light", "llama3.2", false, true},
          {"Standard", missing, true, false},
          {"Advanced", missing, true, false}}},
    };
    for (const RowsCase& c : cases) {
        const QList<TierMenuRow> rows = tier_selector::menuRows(c.override, c.config);
        // Stops before the loop when the counts differ, since the loop uses the same index for
        // both lists.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].title, c.rows[i].title) << c.name << " row " << i;
            EXPECT_EQ(rows[i].detail, c.rows[i].detail) << c.name << " row " << i;
            EXPECT_EQ(rows[i].isMissing, c.rows[i].isMissing) << c.name << " row " << i;
            EXPECT_EQ(rows[i].isActive, c.rows[i].isActive) << c.name << " row " << i;
        }
    }
}

// ---- the widget ---------------------------------------------------------------

class ModelTierSelectorTest : public UiTestFixture {
protected:
    void SetUp() override {
        UiTestFixture::SetUp();
        m_host = std::make_unique<QWidget>();
        m_host->resize(420, 260);
        // The host widget is the parent and owns the selector, so it is never deleted by hand.
        m_selector = new ModelTierSelector(state().appSettings(), state().modelConfig(), m_host.get());
        m_selector->move(200, 10);
        m_host->show();
        QApplication::setActiveWindow(m_host.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    }

    void TearDown() override {
        // Deletes the selector along with its host while the settings and model configuration it
        // refers to still exist. m_selector must not be used after this.
        m_host.reset();
        UiTestFixture::TearDown();
    }

    // Opens the menu through the widget and waits until it is on screen. Returns null if there is
    // no menu or it does not appear in time, so callers assert on the result. After a menu has
    // closed, call this again instead of reusing the old pointer.
    QMenu* openMenu() {
        m_selector->showMenu();
        QMenu* menu = m_selector->openMenu();
        if (menu && !QTest::qWaitForWindowExposed(menu))
            return nullptr;
        return menu;
    }

    // Keeps only the actions that carry a widget, which leaves out the caption and the divider.
    // Index 0 is therefore Auto, 1 Light, 2 Standard and 3 Advanced, and the tests rely on that
    // order.
    static QList<TierMenuRowWidget*> rowWidgets(QMenu* menu) {
        QList<TierMenuRowWidget*> rows;
        for (QAction* action : menu->actions())
            if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
                rows.append(qobject_cast<TierMenuRowWidget*>(widgetAction->defaultWidget()));
        return rows;
    }

    // Only the tier differs between calls, so a change of label can come from nothing else.
    static TransformDefinition aiTransform(ModelTier tier) {
        return makePromptTransform(QStringLiteral("tone.formal"), QStringLiteral("Formal"), QStringLiteral("d"),
                                   TransformCategory::toneStyle, {}, QStringLiteral("Be formal."), tier);
    }

    // A plain function with no tier, for checking that the label falls back to "Auto" when the
    // highlighted transform does not use AI.
    static TransformDefinition localTransform() {
        return makeLocalTransform(
            QStringLiteral("case.upper"), QStringLiteral("UPPERCASE"), QStringLiteral("d"),
            TransformCategory::caseConversion, {},
            TransformDefinition::InfallibleFunction([](const QString& t) { return t.toUpper(); }));
    }

    std::unique_ptr<QWidget> m_host;
    ModelTierSelector* m_selector = nullptr;
};

TEST_F(ModelTierSelectorTest, WithoutOverrideTheLabelFollowsTheHighlightedAiTransform) {
    EXPECT_EQ(m_selector->text(), QStringLiteral("Auto"));
    EXPECT_FALSE(m_selector->isLocked());
    EXPECT_EQ(m_selector->accessibleName(), QStringLiteral("Model tier: Auto"));

    // Light, local, advanced and none follow each other on the same widget, so a tier left over
    // from the step before would show up in the label.
    m_selector->setTransform(aiTransform(ModelTier::light));
    EXPECT_EQ(m_selector->text(), QStringLiteral("Auto · Light"));
    m_selector->setTransform(localTransform());
    EXPECT_EQ(m_selector->text(), QStringLiteral("Auto"));
    m_selector->setTransform(aiTransform(ModelTier::advanced));
    EXPECT_EQ(m_selector->text(), QStringLiteral("Auto · Advanced"));
    m_selector->setTransform(std::nullopt);
    EXPECT_EQ(m_selector->text(), QStringLiteral("Auto"));

    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const QList<TierMenuRowWidget*> rows = rowWidgets(menu);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0]->row().isActive);
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(rows[i]->row().isActive) << i;
    menu->close();
}

TEST_F(ModelTierSelectorTest, AStoredOverrideLocksTheButtonAndChecksItsEntry) {
    // Set through the settings and not through the widget, so the selector has to follow a change
    // made elsewhere. The light transform highlighted next must not show through the lock.
    state().appSettings().setModelTierOverride(ModelTier::advanced);
    m_selector->setTransform(aiTransform(ModelTier::light));
    EXPECT_EQ(m_selector->text(), QStringLiteral("Advanced"));
    EXPECT_TRUE(m_selector->isLocked());
    EXPECT_EQ(m_selector->toolTip(), QStringLiteral("Model tier locked to Advanced for every AI transform"));

    // Locked: the button is filled with the primary container.
    const QImage picture = m_selector->grab().toImage();
    // Samples the middle of the button three pixels below its top edge, to hit the fill and not
    // the label text.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 3).rgb(),
              theme().current().color(SchemeRole::primaryContainer).rgb());

    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 6); // caption, divider, four entries
    // The caption is a disabled action, so it can be neither clicked nor reached with the arrow
    // keys.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Model tier for AI transforms"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    const QList<TierMenuRowWidget*> rows = rowWidgets(menu);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[3]->row().isActive);
    EXPECT_FALSE(rows[0]->row().isActive);
    EXPECT_EQ(rows[3]->accessibleName(), QStringLiteral("Advanced, gemini-3.1-pro-preview"));
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Auto, Each transform decides"));
    menu->close();
}

TEST_F(ModelTierSelectorTest, ClickingAnEntryStoresTheOverrideAndAutoClearsIt) {
    // Counts the selector's own signal; the count is checked after the first choice and must be
    // exactly one.
    QSignalSpy chosen(m_selector, &ModelTierSelector::tierChosen);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QList<TierMenuRowWidget*> rows = rowWidgets(menu);
    // Row 1 is Light. The click goes to the row widget itself, as a user's would, and must both
    // store the choice and close the menu.
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, rows[1]->rect().center());
    // Closing may take a few turns of the event loop, so the test waits up to two seconds for the
    // selector to let go of its menu.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_selector->openMenu() == nullptr; }, 2000));
    EXPECT_EQ(state().appSettings().value().modelTierOverride, ModelTier::light);
    // Checks the stored text too, since the value in the settings holder alone would not show that
    // the choice reached the preference store.
    EXPECT_EQ(state().preferences().getString(QStringLiteral("model_tier_override")), QStringLiteral("light"));
    EXPECT_EQ(m_selector->text(), QStringLiteral("Light"));
    EXPECT_TRUE(m_selector->isLocked());
    ASSERT_EQ(chosen.count(), 1);

    // The first menu is gone, so both the menu and its row widgets are fetched again before the
    // second click.
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    rows = rowWidgets(menu);
    EXPECT_TRUE(rows[1]->row().isActive);
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, rows[0]->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_selector->openMenu() == nullptr; }, 2000));
    // Choosing Auto must clear the override, leaving an empty optional and not a tier of its own.
    EXPECT_EQ(state().appSettings().value().modelTierOverride, none());
    EXPECT_EQ(m_selector->text(), QStringLiteral("Auto"));
    EXPECT_FALSE(m_selector->isLocked());
}

TEST_F(ModelTierSelectorTest, DismissingTheMenuChangesNothing) {
    // Starts from a set override, so that a dismissal which wrongly cleared it would be noticed.
    state().appSettings().setModelTierOverride(ModelTier::standard);
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_selector->openMenu() == nullptr; }, 2000));
    EXPECT_EQ(state().appSettings().value().modelTierOverride, ModelTier::standard);
    EXPECT_EQ(m_selector->text(), QStringLiteral("Standard"));
}

TEST_F(ModelTierSelectorTest, TheKeyboardOpensTheMenuAndPicksAnEntry) {
    m_selector->setFocus();
    QTest::keyClick(m_selector, Qt::Key_Space);
    // Waits for the menu to appear instead of expecting it as soon as the key press returns.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_selector->openMenu() != nullptr; }, 2000));
    QMenu* menu = m_selector->openMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The caption is disabled, so the first Down lands on Auto; three more reach Advanced.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    // Return picks the entry the arrow keys stopped at, which must be Advanced.
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_selector->openMenu() == nullptr; }, 2000));
    EXPECT_EQ(state().appSettings().value().modelTierOverride, ModelTier::advanced);
}

TEST_F(ModelTierSelectorTest, AProviderWithoutModelsShowsTheMissingTiersInTheErrorColour) {
    // This provider brings no models of its own, so only Light, named here, is configured;
    // Standard and Advanced are missing.
    state().modelConfig().setConfig(
        ModelConfig().withProvider(AiProvider::ollama).withModel(ModelTier::light, "llama3.2"));
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const QList<TierMenuRowWidget*> rows = rowWidgets(menu);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1]->row().detail, QStringLiteral("llama3.2"));
    EXPECT_FALSE(rows[1]->row().isMissing);
    EXPECT_TRUE(rows[2]->row().isMissing);
    EXPECT_EQ(rows[3]->row().detail, QStringLiteral("No model configured"));

    // Some pixel of the missing row's detail is drawn in the error colour; none of the configured row's.
    const QColor error = theme().current().color(SchemeRole::error);
    // Scans only the right half of the row, where the detail text is looked for, and asks for an
    // exact colour match. Smoothed glyph edges blend with the background and do not match, but one
    // fully covered pixel is enough.
    const auto hasInk = [&error](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 2; x < image.width(); ++x)
                if (image.pixelColor(x, y).rgb() == error.rgb())
                    return true;
        return false;
    };
    EXPECT_TRUE(hasInk(rows[2]->grab().toImage()));
    EXPECT_FALSE(hasInk(rows[1]->grab().toImage()));
    menu->close();
}

TEST_F(ModelTierSelectorTest, AnOpenMenuFollowsTheConfiguration) {
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // The provider changes while the menu is open, so the rows must switch from the default models
    // to the new provider's.
    state().modelConfig().setConfig(ModelConfig().withProvider(AiProvider::openai));
    // Fetched after the change, so the check also holds if the menu replaces its row widgets.
    const QList<TierMenuRowWidget*> rows = rowWidgets(menu);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1]->row().detail, QStringLiteral("gpt-4.1-nano"));
    EXPECT_EQ(rows[3]->accessibleName(), QStringLiteral("Advanced, gpt-4.1"));
    // It must still be the same menu, brought up to date in place and not closed and opened again.
    EXPECT_EQ(m_selector->openMenu(), menu);
    menu->close();
}

TEST_F(ModelTierSelectorTest, TheToolTipComesAfterTheHoverDelay) {
    state().appSettings().setModelTierOverride(ModelTier::light);
    // Qt shows one tooltip for the whole application, so one left by an earlier test would spoil
    // the check that nothing is visible yet.
    QToolTip::hideText();
    QTest::mouseMove(m_selector, m_selector->rect().center());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), m_selector->mapToGlobal(QPointF(5, 5)));
    // The enter event is sent by hand so that the hover starts even if the simulated mouse move
    // brings none.
    QCoreApplication::sendEvent(m_selector, &enter);
    // After a quarter of the delay the tooltip must still be hidden; the wait below then gives it
    // up to two seconds to appear.
    QTest::qWait(ModelTierSelector::kToolTipDelayMs / 4);
    EXPECT_FALSE(QToolTip::isVisible());
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Model tier locked to Light for every AI transform"));
    // Ends the hover before the test does, so the widget is not left in its hovered state.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_selector, &leave);
    QToolTip::hideText();
}

TEST_F(ModelTierSelectorTest, PicturesOfTheOpenMenuInBothThemes) {
    state().modelConfig().setConfig(ModelConfig().withProvider(AiProvider::openai));
    for (const auto& [mode, name] : {std::pair{ThemeMode::light, "light"}, std::pair{ThemeMode::dark, "dark"}}) {
        useTheme(mode);
        // The two passes show both looks of the button: in the light theme there is no override
        // and it reads "Auto · Light", in the dark theme it is locked and reads "Standard". Both
        // branches must have the same optional type, hence none() and the explicit std::optional.
        state().appSettings().setModelTierOverride(mode == ThemeMode::dark ? std::optional(ModelTier::standard)
                                                                           : none());
        m_selector->setTransform(aiTransform(ModelTier::light));
        QMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        // The menu is a window of its own, so it is pictured separately from the button, and while
        // it is still open.
        screenshot(*menu, QStringLiteral("tier_selector_menu_%1").arg(QLatin1String(name)));
        screenshot(*m_selector, QStringLiteral("tier_selector_button_%1").arg(QLatin1String(name)));
        menu->close();
        // The next pass opens a menu again, so this one must be fully gone before the theme and
        // override change.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_selector->openMenu() == nullptr; }, 2000));
    }
}

} // namespace
