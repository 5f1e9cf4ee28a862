/*
 * Builds the input pane and keeps its statistics line in step with the editor. Each change of the
 * document hands the counter a length and a way to fetch the text, and the counter's signal brings
 * back the finished line for the label. Setting the text from code passes through the same
 * document signal, so it needs no separate update of the counts.
 */
#include "ui/editor/text_input_pane.h"

#include "ui/editor/text_stats_counter.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/text_tone.h"
#include "ui/widgets/long_line_wrap.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

TextInputPane::TextInputPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("textInputPane"));
    auto* title = new QLabel(tr("Input"), this);
    title->setFont(AppTheme::font(TextStyle::titleSmall));
    setTextTone(title, TextTone::secondary);
    title->setFixedHeight(40);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("inputEditor"));
    m_editor->setAccessibleName(tr("Input"));
    m_editor->setPlaceholderText(tr("Paste or type text here..."));
    m_editor->setFont(AppTheme::monospaceFont(13));
    // Tab types a tab character into the text instead of moving the focus to the next widget.
    m_editor->setTabChangesFocus(false);
    LongLineWrap::attach(m_editor);

    m_stats = new QLabel(this);
    m_stats->setObjectName(QStringLiteral("inputStats"));
    setTextTone(m_stats, TextTone::secondary);
    m_stats->setFont(AppTheme::font(TextStyle::bodySmall));
    m_counter = new TextStatsCounter(this);
    // The label needs its first value here, because the connection below reports only later
    // changes.
    m_stats->setText(m_counter->stats());
    m_stats->setAccessibleName(m_counter->stats());
    connect(m_counter, &TextStatsCounter::statsChanged, this, [this](const QString& stats) {
        m_stats->setText(stats);
        m_stats->setAccessibleName(stats);
    });
    // The document's character count includes one paragraph separator.
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, [this] {
        // An empty document reports 1 character and gives 0, while "abc" reports 4 and gives 3.
        // The text itself is passed as a function, so this handler does not build the whole
        // string; it is copied out of the editor when the counter calls that function.
        m_counter->textChanged(qMax(0, m_editor->document()->characterCount() - 1),
                               [editor = m_editor] { return editor->toPlainText(); });
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 0, 12, 10);
    column->setSpacing(6);
    column->addWidget(title);
    column->addWidget(m_editor, 1);
    column->addWidget(m_stats);
}

QString TextInputPane::text() const {
    return m_editor->toPlainText();
}

void TextInputPane::setText(const QString& text) {
    if (m_editor->document()->isEmpty()) {
        // Nothing to lose: the fast path, which keeps no undo step.
        m_editor->setPlainText(text);
    } else {
        // One edit the user can undo: Ctrl+Z brings back what was there (a
        // history record chosen over typed text, say).
        QTextCursor cursor(m_editor->document());
        // The edit block joins the removal of the old text and the insertion of the new into a
        // single undo step.
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        cursor.endEditBlock();
    }
    // The cursor used for the edit is separate from the editor's visible caret, so the caret is
    // moved explicitly, on both paths.
    m_editor->moveCursor(QTextCursor::End);
}
