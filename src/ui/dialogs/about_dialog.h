#pragma once

#include <QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The about box: icon, name, version, the maker's notice, "Documentation",
// "Website" and "Close".
class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    struct Links {
        std::function<void()> openDocumentation;
        std::function<void()> openWebsite;
    };

    AboutDialog(std::optional<QString> version, Links links, QWidget* parent = nullptr);

    // "v" + version once known; the maker's name until then.
    void setVersion(const std::optional<QString>& version);
    QLabel* versionLabel() const { return m_version; }
    QPushButton* documentationButton() const { return m_documentation; }
    QPushButton* websiteButton() const { return m_website; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_version;
    QPushButton* m_documentation;
    QPushButton* m_website;
    QPushButton* m_close;
};

QCoro::Task<> showAboutAppDialog(QWidget* parent, std::optional<QString> version, AboutDialog::Links links);
