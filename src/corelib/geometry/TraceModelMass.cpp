// The volume integrals of a closed trace model, from which its mass, centre of mass and
// inertia follow (polyhedral mass properties after Mirtich): by the divergence theorem the
// volume integrals become integrals over the faces, and by Green's theorem those become
// integrals over each face's projection onto a coordinate plane, summed edge by edge.

#include <cmath>

#include "corelib/geometry/TraceModel.h"

nuProjectionIntegrals nuTraceModel::ProjectionIntegrals(int polyNum, int a, int b) const {
    nuProjectionIntegrals pi = {};
    const nuTracePolygon& poly = polys[polyNum];
    for (int i = 0; i < poly.numEdges; i++) {
        const int edgeRef = poly.edges[i];
        const nuTraceEdge& edge = edges[edgeRef >= 0 ? edgeRef : -edgeRef];
        const nuVec3& v1 = verts[edgeRef >= 0 ? edge.v[0] : edge.v[1]];
        const nuVec3& v2 = verts[edgeRef >= 0 ? edge.v[1] : edge.v[0]];
        const float a0 = v1[a];
        const float b0 = v1[b];
        const float a1 = v2[a];
        const float b1 = v2[b];
        const float da = a1 - a0;
        const float db = b1 - b0;

        const float a0_2 = a0 * a0;
        const float a0_3 = a0_2 * a0;
        const float a0_4 = a0_3 * a0;
        const float b0_2 = b0 * b0;
        const float b0_3 = b0_2 * b0;
        const float b0_4 = b0_3 * b0;
        const float a1_2 = a1 * a1;
        const float a1_3 = a1_2 * a1;
        const float b1_2 = b1 * b1;
        const float b1_3 = b1_2 * b1;

        const float C1 = a1 + a0;
        const float Ca = a1 * C1 + a0_2;
        const float Caa = a1 * Ca + a0_3;
        const float Caaa = a1 * Caa + a0_4;
        const float Cb = b1 * (b1 + b0) + b0_2;
        const float Cbb = b1 * Cb + b0_3;
        const float Cbbb = b1 * Cbb + b0_4;
        const float Cab = 3.0f * a1_2 + 2.0f * a1 * a0 + a0_2;
        const float Kab = a1_2 + 2.0f * a1 * a0 + 3.0f * a0_2;
        const float Caab = a0 * Cab + 4.0f * a1_3;
        const float Kaab = a1 * Kab + 4.0f * a0_3;
        const float Cabb = 4.0f * b1_3 + 3.0f * b1_2 * b0 + 2.0f * b1 * b0_2 + b0_3;
        const float Kabb = b1_3 + 2.0f * b1_2 * b0 + 3.0f * b1 * b0_2 + 4.0f * b0_3;

        pi.P1 += db * C1;
        pi.Pa += db * Ca;
        pi.Paa += db * Caa;
        pi.Paaa += db * Caaa;
        pi.Pb += da * Cb;
        pi.Pbb += da * Cbb;
        pi.Pbbb += da * Cbbb;
        pi.Pab += db * (b1 * Cab + b0 * Kab);
        pi.Paab += db * (b1 * Caab + b0 * Kaab);
        pi.Pabb += da * (a1 * Cabb + a0 * Kabb);
    }

    pi.P1 *= (1.0f / 2.0f);
    pi.Pa *= (1.0f / 6.0f);
    pi.Paa *= (1.0f / 12.0f);
    pi.Paaa *= (1.0f / 20.0f);
    pi.Pb *= (1.0f / -6.0f);
    pi.Pbb *= (1.0f / -12.0f);
    pi.Pbbb *= (1.0f / -20.0f);
    pi.Pab *= (1.0f / 24.0f);
    pi.Paab *= (1.0f / 60.0f);
    pi.Pabb *= (1.0f / -60.0f);
    return pi;
}

nuFaceIntegrals nuTraceModel::FaceIntegrals(int polyNum, int a, int b, int c) const {
    const nuProjectionIntegrals pi = ProjectionIntegrals(polyNum, a, b);
    const nuVec3& n = polys[polyNum].normal;
    // The plane written as n · x + w = 0.
    const float w = -polys[polyNum].dist;
    const float na = n[a];
    const float nb = n[b];
    const float k1 = 1.0f / n[c];
    const float k2 = k1 * k1;
    const float k3 = k2 * k1;
    const float k4 = k3 * k1;

    nuFaceIntegrals fi;
    fi.Fa = k1 * pi.Pa;
    fi.Fb = k1 * pi.Pb;
    fi.Fc = -k2 * (na * pi.Pa + nb * pi.Pb + w * pi.P1);

    fi.Faa = k1 * pi.Paa;
    fi.Fbb = k1 * pi.Pbb;
    fi.Fcc = k3 * (na * na * pi.Paa + 2.0f * na * nb * pi.Pab + nb * nb * pi.Pbb +
                   w * (2.0f * (na * pi.Pa + nb * pi.Pb) + w * pi.P1));

    fi.Faaa = k1 * pi.Paaa;
    fi.Fbbb = k1 * pi.Pbbb;
    fi.Fccc = -k4 * (na * na * na * pi.Paaa + 3.0f * na * na * nb * pi.Paab + 3.0f * na * nb * nb * pi.Pabb +
                     nb * nb * nb * pi.Pbbb +
                     3.0f * w * (na * na * pi.Paa + 2.0f * na * nb * pi.Pab + nb * nb * pi.Pbb) +
                     w * w * (3.0f * (na * pi.Pa + nb * pi.Pb) + w * pi.P1));

    fi.Faab = k1 * pi.Paab;
    fi.Fbbc = -k2 * (na * pi.Pabb + nb * pi.Pbbb + w * pi.Pbb);
    fi.Fcca = k3 * (na * na * pi.Paaa + 2.0f * na * nb * pi.Paab + nb * nb * pi.Pabb +
                    w * (2.0f * (na * pi.Paa + nb * pi.Pab) + w * pi.Pa));
    return fi;
}

nuVolumeIntegrals nuTraceModel::VolumeIntegrals() const {
    nuVolumeIntegrals vi;
    vi.T0 = 0.0f;
    vi.T1.Zero();
    vi.T2.Zero();
    vi.TP.Zero();

    for (int i = 0; i < numPolys; i++) {
        const nuVec3& n = polys[i].normal;
        // Project along the largest normal component, so that the projection is widest and
        // 1 / n[c] stays small.
        const float nx = std::fabs(n.x);
        const float ny = std::fabs(n.y);
        const float nz = std::fabs(n.z);
        int c;
        if (nx > ny && nx > nz) {
            c = 0;
        } else {
            c = (ny > nz) ? 1 : 2;
        }
        // A face without a normal (points on one line) has no area to contribute, and its
        // integrals would divide by zero.
        if (n[c] == 0.0f) {
            continue;
        }
        const int a = (c + 1) % 3;
        const int b = (a + 1) % 3;

        const nuFaceIntegrals fi = FaceIntegrals(i, a, b, c);

        vi.T0 += n.x * ((a == 0) ? fi.Fa : ((b == 0) ? fi.Fb : fi.Fc));

        vi.T1[a] += n[a] * fi.Faa;
        vi.T1[b] += n[b] * fi.Fbb;
        vi.T1[c] += n[c] * fi.Fcc;
        vi.T2[a] += n[a] * fi.Faaa;
        vi.T2[b] += n[b] * fi.Fbbb;
        vi.T2[c] += n[c] * fi.Fccc;
        vi.TP[a] += n[a] * fi.Faab;
        vi.TP[b] += n[b] * fi.Fbbc;
        vi.TP[c] += n[c] * fi.Fcca;
    }

    vi.T1 *= 0.5f;
    vi.T2 *= (1.0f / 3.0f);
    vi.TP *= 0.5f;
    return vi;
}
