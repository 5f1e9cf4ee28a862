#pragma once

#include "transforms/reference_file.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;

// A linked reference file in one compact line: a paper-clip, the file name
// and its size, or " · not found" in the error colour when the file is gone.
// The file is checked on a worker thread when the path is set and each time
// the chip is shown again; a newer check replaces an older one.
class ReferenceFileChip final : public QWidget {
    Q_OBJECT
public:
    explicit ReferenceFileChip(const QString& path, QWidget* parent = nullptr);

    const QString& path() const { return m_path; }
    void setPath(const QString& path);
    // Checks the file again.
    void refresh();

    // None while the check is under way.
    const std::optional<ReferenceFileStatus>& status() const { return m_status; }
    bool isMissing() const { return m_status && !m_status->exists; }
    // The whole line as shown (before eliding): "notes.md · 2 KB".
    QString text() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void statusChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> _check(QString path, quint64 generation);
    void _render();

    QString m_path;
    std::optional<ReferenceFileStatus> m_status;
    quint64 m_generation = 0;
    bool m_shownOnce = false;
    QLabel* m_icon;
    QLabel* m_label;
};
