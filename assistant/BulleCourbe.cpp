/*
 * Converts between a chart view's viewport pixels and its chart item's coordinates, so a tooltip
 * stays shown while the pointer keeps near one point.
 */
#include "BulleCourbe.h"

#include <QToolTip>

QPointF pointeurSurCourbe(const QChartView& courbe, const QPoint& vue) {
    return courbe.chart()->mapFromScene(courbe.mapToScene(vue));
}

void direPres(QChartView& courbe, const QPointF& point, int rayon, const QPoint& ecran, const QString& texte) {
    const QPoint centre = courbe.mapFromScene(courbe.chart()->mapToScene(point));
    QToolTip::showText(ecran, texte, courbe.viewport(),
                       QRect(centre - QPoint(rayon, rayon), QSize(2 * rayon, 2 * rayon)));
}
