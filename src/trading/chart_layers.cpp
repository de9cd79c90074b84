#include "trading/chart_layers.h"

#include "core/cipher.h"
#include "core/schema.h"

namespace {
QString layerKey(int index) { return QStringLiteral("TA_L") + QString::number(index); }
} // namespace

void writeChartLayer(const db::ConnectionPtr& connection, const QString& investorKey, const ChartLayer& layer) {
    const QString table = db::IndividualOptionsTableName();
    const QString key = layerKey(layer.index);
    const QString shown = Encipher(layer.visible ? QStringLiteral("true") : QStringLiteral("false"));
    const QString axis = Encipher(QString::number(layer.axisIndex));
    const QString plainIndex = QString::number(layer.index);

    db::Query find(connection, QStringLiteral("Select id from %1 where c1=? and c4=?").arg(table));
    find.bind(key).bind(investorKey);
    find.exec();
    const bool exists = find.next();
    find.close();
    if (!exists) {
        db::Query ins(connection, QStringLiteral("Insert into %1 (c1,c2,c3,c4,c5) values (?,?,?,?,?)").arg(table));
        ins.bind(key).bind(shown).bind(axis).bind(investorKey).bind(plainIndex);
        ins.exec();
        return;
    }
    db::Query upd(connection, QStringLiteral("Update %1 set c2=?, c5=?, c3=? where c1=? and c4=?").arg(table));
    upd.bind(shown).bind(plainIndex).bind(axis).bind(key).bind(investorKey);
    upd.exec();
}

std::optional<ChartLayer> readChartLayer(const db::ConnectionPtr& connection, const QString& investorKey, int index) {
    db::Query q(connection,
                QStringLiteral("Select c2,c3 from %1 where c1=? and c4=? order by id").arg(db::IndividualOptionsTableName()));
    q.bind(layerKey(index)).bind(investorKey);
    q.exec();
    if (!q.next()) return std::nullopt;
    ChartLayer layer;
    layer.index = index;
    layer.visible = Decipher(q.text(0)) == QLatin1String("true");
    bool ok = false;
    layer.axisIndex = Decipher(q.text(1)).toInt(&ok);
    if (!ok) layer.axisIndex = 0;
    return layer;
}
