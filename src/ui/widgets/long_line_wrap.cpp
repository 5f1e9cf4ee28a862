/*
 * Switches an editor between word wrapping and wrapping anywhere by watching edits to its
 * document. Construction scans every block once. After that, an edit made under word wrapping is
 * checked only over the blocks it touched, and an edit made under wrapping anywhere leads to a
 * full scan if it removed text.
 */
#include "ui/widgets/long_line_wrap.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

LongLineWrap* LongLineWrap::attach(QPlainTextEdit* editor) {
    return new LongLineWrap(editor);
}

LongLineWrap::LongLineWrap(QPlainTextEdit* editor) : QObject(editor), m_editor(editor) {
    // Neither of the two modes _setAnywhere picks, so its early return cannot fire on the first
    // call, even though m_anywhere already equals false.
    m_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(m_editor->document(), &QTextDocument::contentsChange, this, &LongLineWrap::_onContentsChange);
    _setAnywhere(_anyLongLine());
}

void LongLineWrap::_onContentsChange(int position, int charsRemoved, int charsAdded) {
    QTextDocument* document = m_editor->document();
    if (!m_anywhere) {
        // Only the lines the change touched can have grown.
        QTextBlock block = document->findBlock(position);
        const QTextBlock last = document->findBlock(position + charsAdded);
        while (block.isValid()) {
            // QTextBlock::length() counts the block separator too: 9999 characters give 10000 and
            // pass, 10000 give 10001 and switch the mode.
            if (block.length() > kLongLine) {
                _setAnywhere(true);
                return;
            }
            if (block == last)
                break;
            block = block.next();
        }
        return;
    }
    // Back to word wrapping once a removal or a replaced text left no long line.
    if (charsRemoved > 0 && !_anyLongLine())
        _setAnywhere(false);
}

bool LongLineWrap::_anyLongLine() const {
    for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next()) {
        if (block.length() > kLongLine)
            return true;
    }
    return false;
}

void LongLineWrap::_setAnywhere(bool anywhere) {
    if (anywhere == m_anywhere && m_editor->wordWrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere)
        return;
    m_anywhere = anywhere;
    m_editor->setWordWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WordWrap);
}
