#pragma once

#include <QObject>
#include <QPointer>

class QDialog;

// Closes a dialog (reject) when the user clicks anywhere outside it in this
// application, and swallows that click so it does not reach the window below.
// Lives as a child of the dialog.
class OutsideClickCloser final : public QObject {
    Q_OBJECT
public:
    explicit OutsideClickCloser(QDialog* dialog);
    ~OutsideClickCloser() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QDialog> m_dialog;
};
