// Matrix and vector functions of the D3DX subset, in single precision.
#include <cmath>

#include "platform/d3dx/d3dx8.h"

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
  D3DXMATRIX result;
  D3DXMatrixMultiply(&result, this, &other);
  return result;
}

// Only the diagonal is written, so this relies on D3DXMATRIX() being all zeros.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX();
  out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
  return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  // Collects the product in a local, so out may be the same matrix as a or b.
  D3DXMATRIX result;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++)
      result.m[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] +
                       a->m[r][3] * b->m[3][c];
  *out = result;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  D3DXMatrixIdentity(out);
  out->_11 = sx;
  out->_22 = sy;
  out->_33 = sz;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

// Vectors are rows multiplied from the left, so a positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  D3DXMatrixIdentity(out);
  float c = std::cos(angle), s = std::sin(angle);
  out->_11 = c;
  out->_12 = s;
  out->_21 = -s;
  out->_22 = c;
  return out;
}

// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  // With row vectors the leftmost factor applies first, which is why the product below starts with
  // rollM. A positive pitch turns +z towards -y, and a positive yaw turns +z towards +x.
  D3DXMATRIX rollM, pitchM, yawM;
  D3DXMatrixRotationZ(&rollM, roll);
  D3DXMatrixIdentity(&pitchM);
  pitchM._22 = cp;
  pitchM._23 = sp;
  pitchM._32 = -sp;
  pitchM._33 = cp;
  D3DXMatrixIdentity(&yawM);
  yawM._11 = cy;
  yawM._13 = -sy;
  yawM._31 = sy;
  yawM._33 = cy;
  *out = rollM * pitchM * yawM;
  return out;
}

// Returns null for a singular matrix and then leaves both out and determinant unwritten. The input
// is copied into a first, so out may be the same matrix as the input. determinant may be null.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* matrix) {
  // Gauss-Jordan elimination with partial pivoting on [m | I].
  double a[4][8];
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 8; c++) a[r][c] = c < 4 ? matrix->m[r][c] : (c - 4 == r ? 1.0 : 0.0);
  double det = 1.0;
  for (int col = 0; col < 4; col++) {
    int pivot = col;
    // Choosing the largest remaining entry avoids dividing by a zero or tiny pivot and limits
    // rounding error.
    for (int r = col + 1; r < 4; r++)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (std::fabs(a[pivot][col]) < 1e-12) return nullptr;
    if (pivot != col) {
      for (int c = 0; c < 8; c++) std::swap(a[pivot][c], a[col][c]);
      // Each row swap flips the determinant's sign.
      det = -det;
    }
    // Has to be taken before the row is scaled to a pivot of 1. For a diagonal of 2, 4, 1, 1 the
    // product ends at 8.
    det *= a[col][col];
    double scale = 1.0 / a[col][col];
    for (int c = 0; c < 8; c++) a[col][c] *= scale;
    for (int r = 0; r < 4; r++) {
      if (r == col || a[r][col] == 0.0) continue;
      double factor = a[r][col];
      for (int c = 0; c < 8; c++) a[r][c] -= factor * a[col][c];
    }
  }
  // The left half is now the identity, and the right half holds the inverse.
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) out->m[r][c] = static_cast<float>(a[r][c + 4]);
  if (determinant) *determinant = static_cast<float>(det);
  return out;
}

namespace {
D3DXVECTOR3 normalize(D3DXVECTOR3 v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector is returned as it is, avoiding a division by zero.
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}
D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

// Builds the camera axes as columns and moves the eye to the origin. The up vector must not be
// parallel to the view direction, or the cross product gives no x axis. With eye (0, 0, -5), at
// the origin and up (0, 1, 0), _43 is 5, so the origin lands five units ahead.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  D3DXVECTOR3 z = normalize({at->x - eye->x, at->y - eye->y, at->z - eye->z});
  D3DXVECTOR3 x = normalize(cross(*up, z));
  // z and x are already perpendicular unit vectors, so y needs no normalizing.
  D3DXVECTOR3 y = cross(z, x);
  D3DXMatrixIdentity(out);
  out->_11 = x.x; out->_12 = y.x; out->_13 = z.x;
  out->_21 = x.y; out->_22 = y.y; out->_23 = z.y;
  out->_31 = x.z; out->_32 = y.z; out->_33 = z.z;
  out->_41 = -dot(x, *eye);
  out->_42 = -dot(y, *eye);
  out->_43 = -dot(z, *eye);
  return out;
}

// width and height are measured at the near plane. Depth maps to 0 at zNear and 1 at zFar: with 1
// and 101, _33 is 1.01 and _43 is -1.01, so z = 101 gives 101, divided by w = 101. The two
// distances must differ.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar) {
  *out = D3DXMATRIX();
  out->_11 = 2.0f * zNear / width;
  out->_22 = 2.0f * zNear / height;
  out->_33 = zFar / (zFar - zNear);
  out->_34 = 1.0f;
  out->_43 = -zNear * zFar / (zFar - zNear);
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  float r[4];
  for (int c = 0; c < 4; c++) r[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + m->m[3][c];
  // Divides by w to return to ordinary coordinates; when w is 0 the values are left undivided.
  float inv = r[3] != 0.0f ? 1.0f / r[3] : 1.0f;
  *out = D3DXVECTOR3(r[0] * inv, r[1] * inv, r[2] * inv);
  return out;
}
