// The note a chart shows beside the point under the pointer (the history's movements, the valuation's month
// ends). The chart view answers the tooltip event it gets when the pointer rests by taking every note away, its
// own items having none: a window that tells its points answers that event itself (direPres) and stops it there.
#pragma once

#include <QChartView>
#include <QPoint>
#include <QPointF>
#include <QString>

// The pointer, at vue on the view's viewport, in the chart's coordinates.
QPointF pointeurSurCourbe(const QChartView& courbe, const QPoint& vue);

// Tells texte beside ecran, kept while the pointer stays within rayon pixels of the chart's point (in the chart's
// coordinates).
void direPres(QChartView& courbe, const QPointF& point, int rayon, const QPoint& ecran, const QString& texte);
