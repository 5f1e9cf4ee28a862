#pragma once

#include "core/database/daos/history_dao.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <functional>

class RecentHistoryNotifier;

// The recent history records as list rows, newest first (the holder's order).
// Reset whenever the holder changes. The display text is the transform's
// name; the accessible text is the name and the time.
class HistoryListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TransformNameRole = Qt::UserRole + 1,
        TransformIdRole,
        TimeTextRole,   // "14:05" today, "Mar 1, 14:05" on other days
        CreatedAtRole,  // the stored text
        InputLineRole,  // first line of the input, made safe to draw
        OutputLineRole, // first line of the output, made safe to draw
        OutputTextRole, // the whole output
        RecordIdRole,
    };

    static constexpr int kRowHeight = 54;
    // Longest line preview kept per row; the delegate elides to the width anyway.
    static constexpr int kMaxPreviewUnits = 200;
    // How far past the first line a preview looks to decide whether more text follows.
    static constexpr int kMaxLookAhead = 4096;

    using NowFunction = std::function<QDateTime()>;

    // `now` decides what counts as today; none means the local clock.
    explicit HistoryListModel(RecentHistoryNotifier& history, NowFunction now = {}, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The record of `row`; none when out of range.
    std::optional<TransformHistoryData> record(int row) const;

    // The stored ISO time as the list shows it, relative to `now`. A text
    // that is not a time is shown as it stands.
    static QString timeText(const QString& createdAt, const QDateTime& now);
    // The first line of `text` (at most kMaxPreviewUnits units), with tabs as
    // spaces, control characters as visible pictures and direction marks
    // neutralised, so a stored text cannot garble the row.
    static QString firstLine(const QString& text);

private:
    void _reload();

    RecentHistoryNotifier& m_history;
    NowFunction m_now;
    QList<TransformHistoryData> m_rows;
};
