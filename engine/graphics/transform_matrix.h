#pragma once
// The 2x2 transform of a drawing: a source offset (u, v) lands at the
// target offset (m0 u + m2 v, m1 u + m3 v).
#include <cstdint>

// m0 = cos(a) zx, m1 = sin(a) zx, m2 = cos(a + axis) zy, m3 = sin(a + axis) zy.
// Angles are in degrees unless radians is set; an axis angle of 90 degrees
// gives an ordinary rotation with zoom.
void MakeTransformMatrix(float matrix[4], float zoomX, float zoomY, double angle,
                         double axisAngle, bool radians = false);

// The same, and moves the anchor (*x, *y) so that the source point
// (hotX, hotY) lands on it: the anchor becomes the target position of the
// source's (0, 0) corner, rounded to the nearest integer (halves to even).
void MakeTransformMatrix(float matrix[4], float zoomX, float zoomY, double angle,
                         double axisAngle, int32_t* x, int32_t* y, double hotX, double hotY,
                         bool radians = false);

// The nearest integer, halves to the even one.
int32_t PXLNearest(double value);
