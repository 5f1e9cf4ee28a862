/*
 * Builds the settings page as a column of headed rows and ties its controls to the notifiers that
 * hold the values. A user's change is written to a notifier at once; the notifier's changed signal
 * then leads back to _sync or _syncStartup, which set the controls from the stored values. The
 * constructor makes these connections and then calls both methods to show the first values. The
 * startup row can come later than the rest, because it is built once support for it is known.
 */
#include "ui/preferences/general_settings_page.h"

#include "core/models/app_settings.h"
#include "desktop/startup_enabled_notifier.h"
#include "desktop/startup_supported_notifier.h"
#include "state/app_settings_notifier.h"
#include "ui/preferences/preferences_style.h"
#include "ui/preferences/toggle_switch.h"
#include "updates/update_config.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QAbstractButton* makeSwitch(QWidget* parent) {
    return new ToggleSwitch(parent);
}

} // namespace

GeneralSettingsView::GeneralSettingsView(AppSettingsNotifier& settings, StartupSupportedNotifier& startupSupported,
                                         StartupEnabledNotifier& startupEnabled, const UpdateConfig& updates,
                                         QWidget* parent)
    : QWidget(parent), m_settings(settings), m_startupSupported(startupSupported), m_startupEnabled(startupEnabled) {
    setObjectName(QStringLiteral("generalSettingsView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(24, 16, 24, 24);
    m_layout->setSpacing(4);
    // Spacings count as layout items too, so a first group adds 2 items (heading, row) and a later
    // one 5 (gap, divider, gap, heading, row). m_startupInsertIndex depends on that count.
    const auto group = [this](const QString& heading, QWidget* row, bool first = false) {
        if (!first) {
            m_layout->addSpacing(8);
            m_layout->addWidget(preferences_ui::divider(this));
            m_layout->addSpacing(8);
        }
        m_layout->addWidget(preferences_ui::sectionHeading(heading, this));
        m_layout->addWidget(row);
    };

    // Theme: three segments, exactly one checked.
    auto* segments = new QWidget(this);
    auto* segmentLayout = new QHBoxLayout(segments);
    segmentLayout->setContentsMargins(0, 0, 0, 0);
    segmentLayout->setSpacing(0);
    m_theme = new QButtonGroup(this);
    m_theme->setExclusive(true);
    const std::pair<ThemeMode, QString> modes[] = {
        {ThemeMode::light, tr("Light")}, {ThemeMode::dark, tr("Dark")}, {ThemeMode::system, tr("Auto")}};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(modes[i].second, segments);
        button->setCheckable(true);
        // Inside a dialog a push button is auto-default, so Enter could press it; this keeps Enter
        // from changing the theme.
        button->setAutoDefault(false);
        button->setProperty("segment", i == 0 ? "first" : i == 2 ? "last" : "middle");
        button->setAccessibleName(modes[i].second);
        button->setCursor(Qt::PointingHandCursor);
        // The enum value serves as the button id, so idClicked can be cast straight back to a
        // ThemeMode and _sync can find the button for a stored mode.
        m_theme->addButton(button, int(modes[i].first));
        segmentLayout->addWidget(button);
    }
    QWidget* themeRow =
        preferences_ui::settingRow(tr("Theme"), tr("Choose light, dark, or follow the system"), segments, this);
    segments->setAccessibleName(tr("Theme"));
    group(tr("Appearance"), themeRow, true);

    m_autoPaste = bindSwitch(&AppSettings::autoPasteEnabled);
    group(tr("Clipboard"),
          preferences_ui::settingRow(tr("Auto-paste back"),
                                     tr("Automatically paste the result back into the original application"),
                                     m_autoPaste, this));

    m_position = new QComboBox(this);
    m_position->setFixedWidth(160);
    // Each item carries its enum value as data, so reading and selecting a position don't depend
    // on the order of the list.
    for (PalettePosition position : kAllPalettePositions)
        m_position->addItem(palettePositionLabel(position), int(position));
    QString positionHint = tr("Where the palette opens when you press the hotkey. Pick an edge or corner "
                              "to keep it clear of the text you're working on.");
    // Wayland leaves the placement of windows to the desktop.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        positionHint += QLatin1Char(' ') + tr("On Wayland the desktop places windows: the palette opens centred on "
                                              "the active screen.");
    group(tr("Command palette"), preferences_ui::settingRow(tr("Position on screen"), positionHint, m_position, this));

    m_vimMode = bindSwitch(&AppSettings::vimModeEnabled);
    group(tr("Keyboard"),
          preferences_ui::settingRow(tr("Vim mode"),
                                     tr("Navigate with j/k, press i to search, Enter to apply, and Esc to step back "
                                        "— in the command palette and the full window."),
                                     m_vimMode, this));
    // Four groups are in place here, 2 + 5 + 5 + 5 = 17 items, so the startup group goes in at
    // index 17: after Keyboard and before Updates or the closing stretch. This line must stay
    // directly behind the Keyboard group.
    m_startupInsertIndex = m_layout->count();

    if (updates.channel() == UpdateChannel::direct) {
        m_updateCheck = bindSwitch(&AppSettings::autoUpdateCheckEnabled);
        group(tr("Updates"),
              preferences_ui::settingRow(tr("Automatically check for updates"),
                                         tr("Check for new versions in the background (about once a day) and show a "
                                            "subtle notice when one is available. You can always check manually from "
                                            "the menu."),
                                         m_updateCheck, this));
    }
    m_layout->addStretch(1);

    // idClicked and activated report user actions and stay silent when _sync sets the controls, so
    // those two need no signal blocking there.
    connect(m_theme, &QButtonGroup::idClicked, this, [this](int id) { m_settings.setThemeMode(ThemeMode(id)); });
    connect(m_position, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_settings.setPalettePosition(PalettePosition(m_position->itemData(index).toInt()));
    });
    connect(&m_settings, &StateNotifierBase::changed, this, &GeneralSettingsView::_sync);
    connect(&m_startupSupported, &StateNotifierBase::changed, this, &GeneralSettingsView::_syncStartup);
    connect(&m_startupEnabled, &StateNotifierBase::changed, this, &GeneralSettingsView::_syncStartup);
    _sync();
    _syncStartup();
}

void GeneralSettingsView::_sync() {
    const AppSettings& s = m_settings.value();
    // button() gives null for a mode without a segment, and the choice then stays as it is.
    // Checking one segment unchecks the others through the exclusive group.
    if (QAbstractButton* button = m_theme->button(int(s.themeMode)); button && !button->isChecked())
        button->setChecked(true);
    m_position->setCurrentIndex(m_position->findData(int(s.palettePosition)));
    for (const auto& [button, field] : m_switches) {
        // toggled also fires on setChecked, so without the block, showing a stored value would
        // write it back to the settings.
        const QSignalBlocker block(button);
        button->setChecked(s.*field);
    }
}

QAbstractButton* GeneralSettingsView::bindSwitch(bool AppSettings::*field) {
    QAbstractButton* button = makeSwitch(this);
    connect(button, &QAbstractButton::toggled, this, [this, field](bool on) { m_settings.set(field, on); });
    m_switches.append({button, field});
    return button;
}

void GeneralSettingsView::_syncStartup() {
    // An answer not known yet counts as unsupported. The group is built at most once, and a later
    // answer of false doesn't take it away.
    if (!m_startupGroup && m_startupSupported.value().value_or(false)) {
        m_launchAtLogin = makeSwitch(this);
        m_startupGroup = new QWidget(this);
        auto* box = new QVBoxLayout(m_startupGroup);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(4);
        box->addSpacing(8);
        box->addWidget(preferences_ui::divider(m_startupGroup));
        box->addSpacing(8);
        box->addWidget(preferences_ui::sectionHeading(tr("Startup"), m_startupGroup));
        box->addWidget(preferences_ui::settingRow(
            tr("Launch at login"), tr("Start Tandry Text automatically when you log in (it opens quietly in the tray)"),
            m_launchAtLogin, m_startupGroup));
        m_layout->insertWidget(m_startupInsertIndex, m_startupGroup);
        // clicked, unlike toggled, doesn't fire when the code below sets the switch. The switch
        // stays disabled until a later _syncStartup finds a value, so the user can't click again
        // in between.
        connect(m_launchAtLogin, &QAbstractButton::clicked, this, [this](bool on) {
            m_launchAtLogin->setEnabled(false);
            // The switch then shows what a fresh read of the entry says.
            m_startupEnabled.setEnabled(on);
        });
    }
    if (!m_launchAtLogin)
        return;
    const std::optional<bool> enabled = m_startupEnabled.value();
    const QSignalBlocker block(m_launchAtLogin);
    m_launchAtLogin->setChecked(enabled.value_or(false));
    // While the state is unknown, the switch shows off and can't be used.
    m_launchAtLogin->setEnabled(enabled.has_value());
}
