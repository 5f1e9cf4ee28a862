/*
 * Offers the history notifier's records as a flat list, one row per record in the notifier's
 * order, and turns them into short display texts. Each change signal replaces all the rows through
 * a model reset. data() returns either a record's field as it is or a text built by timeText() or
 * firstLine(), computed anew on each call.
 */
#include "ui/editor/history_list_model.h"

#include "core/utils/visible_characters.h"

#include "state/recent_history_notifier.h"

#include <QLocale>

// The clock can be passed in, which makes the time texts predictable; an empty function falls back
// to the system clock.
HistoryListModel::HistoryListModel(RecentHistoryNotifier& history, NowFunction now, QObject* parent)
    : QAbstractListModel(parent), m_history(history),
      m_now(now ? std::move(now) : NowFunction([] { return QDateTime::currentDateTime(); })) {
    connect(&m_history, &StateNotifierBase::changed, this, &HistoryListModel::_reload);
    // No reset is needed here, as no view can be attached yet.
    m_rows = m_history.value();
}

// The rows may change only between the begin and end calls. A reset invalidates the views'
// indexes, so a row number kept from before may mean another record afterwards.
void HistoryListModel::_reload() {
    beginResetModel();
    m_rows = m_history.value();
    endResetModel();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Out-of-range rows give nullopt, including the -1 that an invalid index reports as its row.
std::optional<TransformHistoryData> HistoryListModel::record(int row) const {
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows[row];
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(TransformNameRole, "transformName");
    names.insert(TransformIdRole, "transformId");
    names.insert(TimeTextRole, "timeText");
    names.insert(CreatedAtRole, "createdAt");
    names.insert(InputLineRole, "inputLine");
    names.insert(OutputLineRole, "outputLine");
    names.insert(OutputTextRole, "outputText");
    names.insert(RecordIdRole, "recordId");
    return names;
}

// The index check keeps the row access below within range. Since the clock is read on each call, a
// row showing "14:05" gains its date when it is next drawn after midnight.
QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const TransformHistoryData& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case TransformNameRole:
        return row.transformName;
    case Qt::AccessibleTextRole:
        return tr("%1, %2").arg(row.transformName, timeText(row.createdAt, m_now()));
    case Qt::ToolTipRole:
        return tr("%1 → %2").arg(firstLine(row.inputText), firstLine(row.outputText));
    case TransformIdRole:
        return row.transformId;
    case TimeTextRole:
        return timeText(row.createdAt, m_now());
    case CreatedAtRole:
        return row.createdAt;
    case InputLineRole:
        return firstLine(row.inputText);
    case OutputLineRole:
        return firstLine(row.outputText);
    case OutputTextRole:
        return row.outputText;
    case RecordIdRole:
        return row.id;
    default:
        return {};
    }
}

QString HistoryListModel::timeText(const QString& createdAt, const QDateTime& now) {
    QDateTime when = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    // Second try with the 23 characters of "yyyy-MM-ddTHH:mm:ss.zzz", dropping finer digits and
    // any zone suffix. If that fails too, the stored string is shown unchanged.
    if (!when.isValid())
        when = QDateTime::fromString(createdAt.left(23), Qt::ISODateWithMs);
    if (!when.isValid())
        return createdAt;
    const QLocale locale = QLocale::c();
    const QString time = locale.toString(when.time(), QStringLiteral("HH:mm"));
    if (when.date() == now.date())
        return time;
    // Seen on 10 March 2025, a record of 5 March reads "Mar 5, 14:05" and one from the year before
    // "Dec 31, 2024, 14:05".
    const QString date = when.date().year() == now.date().year()
                             ? locale.toString(when.date(), QStringLiteral("MMM d"))
                             : locale.toString(when.date(), QStringLiteral("MMM d, yyyy"));
    return tr("%1, %2").arg(date, time);
}

// Stops at the first line break or after kMaxPreviewUnits UTF-16 units. "abc\r\ndef" becomes
// "abc…", while "abc\n" stays "abc".
QString HistoryListModel::firstLine(const QString& text) {
    qsizetype end = 0;
    while (end < text.size() && end < kMaxPreviewUnits && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    // Never cut a surrogate pair in half.
    if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate())
        --end;
    QString out;
    out.reserve(end + 1);
    for (qsizetype i = 0; i < end; ++i)
        appendVisibleCharacter(out, text[i]);
    // "…" when something more than blank space follows. Only a bounded stretch
    // is looked at: rows are painted often and a record may hold megabytes.
    const QStringView rest = QStringView(text).mid(end);
    // The length is tested first, so trimmed() scans at most kMaxLookAhead units. A longer rest
    // gets the "…" unread, even if it is all blank.
    if (!rest.isEmpty() && (rest.size() > kMaxLookAhead || !rest.trimmed().isEmpty()))
        out += QChar(0x2026);
    return out;
}
