#include "trading/chart_layers.h"

#include "core/cipher.h"
#include "core/schema.h"

#include <algorithm>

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

QMap<int, ChartLayer> readChartLayers(const db::ConnectionPtr& connection, const QString& investorKey) {
    db::Query q(connection, QStringLiteral("Select c1,c2,c3,c5 from %1 where c4=? order by id").arg(db::IndividualOptionsTableName()));
    q.bind(investorKey);
    q.exec();
    QMap<int, ChartLayer> out;
    while (q.next()) {
        if (!q.text(0).contains(QLatin1String("TA_L")) || q.text(3).isEmpty()) continue;
        bool ok = false;
        const int index = q.text(3).toInt(&ok);
        if (!ok) continue;
        ChartLayer layer;
        layer.index = index;
        layer.visible = Decipher(q.text(1)) == QLatin1String("true");
        layer.axisIndex = Decipher(q.text(2)).toInt(&ok);
        if (!ok) layer.axisIndex = 0;
        out.insert(index, layer);
    }
    return out;
}

namespace layers {

const QList<LayerLook>& table() {
    static const QList<LayerLook> t = [] {
        const QColor green(0, 128, 0), aqua(0, 255, 255), orange(255, 128, 0);
        QList<LayerLook> l;
        l << LayerLook{AC, QStringLiteral("Accelerator / Decelerator"), QStringLiteral("AD"), green, 2, QStringLiteral("A D"),
                  QColor(0, 255, 0), 6, 37, false, true};
        l << LayerLook{ADX, QStringLiteral("ADX"), QStringLiteral("ADX"), aqua, 2, QStringLiteral("A D X"), aqua, 7, 27};
        l << LayerLook{Alligator, QStringLiteral("Alligator"), QStringLiteral("Alligator"), QColor(0, 0, 255), 2, QString(),
                  QColor(), 1, 20, true};
        l << LayerLook{AO, QStringLiteral("AW Oscillator"), QStringLiteral("Awesome Oscillator"), green, 2, QStringLiteral("A wOsc"),
                  QColor(128, 128, 255), 8, 33, false, true};
        l << LayerLook{Bollinger, QStringLiteral("Bollinger Bands"), QStringLiteral("Bollinger Bands"), QColor(255, 128, 64), 2,
                  QString(), QColor(), 1, 13, true};
        l << LayerLook{CCI, QStringLiteral("CCI"), QStringLiteral("CCI"), Qt::white, 2, QStringLiteral("C C I"), Qt::white, 9, 13};
        l << LayerLook{MACD, QStringLiteral("MACD"), QStringLiteral("MACD"), QColor(0, 128, 255), 2, QStringLiteral("MACD"),
                  QColor(0, 128, 255), 10, 0, false, false, 5};
        // Olive, lightened so that its title and labels read on the black chart.
        l << LayerLook{MFI, QStringLiteral("MFI"), QStringLiteral("MFI"), orange, 1, QStringLiteral("M F I"), QColor(176, 176, 0), 11, 20};
        l << LayerLook{OBV, QStringLiteral("On Balance Volume"), QStringLiteral("On Balance Volume"), Qt::yellow, 2,
                  QStringLiteral("O B V"), Qt::yellow, 12, 0};
        l << LayerLook{RSI, QStringLiteral("RSI"), QStringLiteral("RSI"), QColor(255, 0, 255), 2, QStringLiteral("R S I"),
                  QColor(255, 0, 255), 13, 14};
        l << LayerLook{RVI, QStringLiteral("RVI"), QStringLiteral("RVI"), orange, 2, QStringLiteral("R V I"), orange, 14, 16};
        l << LayerLook{Volume, QStringLiteral("Volume"), QStringLiteral("Volume"), Qt::yellow, 1, QStringLiteral("Volume"),
                  Qt::yellow, 3, 0};
        return l;
    }();
    return t;
}

const LayerLook& look(int number) { return table().at(std::clamp(number, 1, kCount) - 1); }

PaneLayout layoutPanes(const std::function<bool(int)>& shown, double priceStart) {
    QList<int> order;
    for (int n = kCount; n >= 1; --n)
        if (n != Alligator && n != Bollinger && shown && shown(n)) order << n;
    PaneLayout out;
    const int count = static_cast<int>(order.size());
    if (count <= 6) {
        for (int i = 0; i < count; ++i) {
            const double end = 100 - 15.0 * i;
            out.panes << PaneSlot{order[i], end - 15 + 3, end};
        }
        out.priceEnd = 100 - 15.0 * count;
    } else {
        // Beyond six panes the price pane keeps 40 % and the panes share the
        // rest, with narrower gaps.
        const double slot = (100 - kPriceShareBeyondSix) / count;
        const double gap = std::min(3.0, slot / 4);
        for (int i = 0; i < count; ++i) {
            const double end = 100 - slot * i;
            out.panes << PaneSlot{order[i], end - slot + gap, end};
        }
        out.priceEnd = kPriceShareBeyondSix;
    }
    out.priceStart = std::clamp(priceStart, 0.0, out.priceEnd - 1);
    return out;
}

}  // namespace layers
