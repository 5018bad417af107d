#pragma once
// A text attached to a data point (a data file's point-label column): the
// loader reads it, the plot draws it in the line colour of curve curveId.
#include <QString>

struct PointAnnotation {
    double x = 0.0;
    double y = 0.0;
    QString text;
    int curveId = 0;
};
