#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

// Asks for the argument of a transform that needs one ("Translate to…",
// "Custom instruction"): one outlined field with a label and a hint,
// "Cancel", and "Run", which is enabled only while the trimmed text is not empty.
class TransformArgumentDialog final : public QDialog {
    Q_OBJECT
public:
    TransformArgumentDialog(const QString& title, const QString& label, const QString& hint, QWidget* parent = nullptr);

    // The trimmed text (valid once the dialog was accepted).
    QString argument() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void _submit();

    QLineEdit* m_field;
    QPushButton* m_run;
    QPushButton* m_cancel;
};

// Opens the dialog modally over `parent` and resolves to the trimmed argument,
// or none when it was cancelled or dismissed. The event loop keeps running.
QCoro::Task<std::optional<QString>> showTransformArgumentDialog(QWidget* parent, QString title, QString label,
                                                                QString hint);
