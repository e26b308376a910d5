#!/usr/bin/env python3
"""Golden numbers for the send's equaliser and compressor, computed from the formulas in plain
double-precision Python: the analog prototypes are evaluated directly on the jw axis and the
matched/corrected digital responses by complex arithmetic on the unit circle (a second route to the
sin^2 form the C++ code uses). Run it to regenerate the constants in EqualiserDesignTest.cpp and
CompressorTest.cpp."""
import cmath, math, struct

def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]

def prototype(q, gain_db, kind):
    A = 10 ** (gain_db / 40)
    sA = math.sqrt(A)
    if kind == 'peak':
        return (1, A / q, 1, 1 / (A * q), 1)
    if kind == 'low':
        return (A * A, A * sA / q, A, sA / q, A)
    return (A / A, (A * sA / q) / A, (A * A) / A, (sA / q) / A, 1 / A)

def roots_to_z(c0, c1, c2, f0, fs):
    # roots of c0 + c1 s + c2 s^2 in units of f0, mapped by z = exp(2 pi r f0 / fs)
    d = cmath.sqrt(c1 * c1 - 4 * c0 * c2)
    rs = [(-c1 + d) / (2 * c2), (-c1 - d) / (2 * c2)]
    zs = [cmath.exp(2 * math.pi * r * f0 / fs) for r in rs]
    return (-(zs[0] + zs[1])).real, (zs[0] * zs[1]).real

def design(f0, gain_db, q, kind, fs):
    p = prototype(q, gain_db, kind)
    b1, b2 = roots_to_z(p[0], p[1], p[2], f0, fs)
    a1, a2 = roots_to_z(1, p[3], p[4], f0, fs)
    def analog(f):
        s = 1j * f / f0
        return abs((p[0] + p[1] * s + p[2] * s * s) / (1 + p[3] * s + p[4] * s * s))
    def matched(f):
        z = cmath.exp(-2j * math.pi * f / fs)
        return abs((1 + b1 * z + b2 * z * z) / (1 + a1 * z + a2 * z * z))
    H, N, S = (analog(f) / matched(f) for f in (fs / 44100, fs / 6, 2 * fs / 6))
    U = H * H - 2 * N * N + 2 * S * S
    W = (H - math.sqrt(U)) / 2
    X = 12 * N * N - 3 * H * H - 6 * H * W - 3 * W * W
    Z = (3 * (H - W) - math.sqrt(X)) / 6
    c = (H - W - Z, W, Z)
    def response_db(f):
        z = cmath.exp(-2j * math.pi * f / fs)
        h = (1 + b1 * z + b2 * z * z) / (1 + a1 * z + a2 * z * z) * (c[0] + c[1] * z + c[2] * z * z)
        return 20 * math.log10(abs(h))
    return dict(b=(1, b1, b2), a=(a1, a2), HNS=(H, N, S), c=c, db=response_db)

def svf(b, a):
    a1, a2 = a
    g = math.sqrt((1 + a1 + a2) / (1 - a1 + a2))
    k = 2 * (1 - a2) / math.sqrt(a2 * a2 + 2 * a2 - a1 * a1 + 1)
    h = 1 + g * (g + k)
    return dict(g=g, k=k, a=1 / h, mHp=(b[0] - b[1] + b[2]) * h / 4,
                mBp=(b[0] - b[2]) * h / (2 * g), mLp=(b[0] + b[1] + b[2]) * h / (4 * g * g))

def steady_gain_reduction(over_db, ratio, knee=8.0):
    h = knee / 2
    if over_db > h:
        return (1 - 1 / ratio) * over_db
    if over_db > -h:
        return (1 - 1 / ratio) * (over_db + h) ** 2 / (2 * knee)
    return 0.0

def settled_in_single_precision(over_db, ratio, seconds=6.0, fs=48000.0):
    """The detector and smoothing run sample by sample in float32 on a DC level: the one-pole
    smoothing stalls where its step rounds away, a few 1e-4 dB short of the curve."""
    thr = f32(f32(-3.0) - f32(f32(40 * f32(0.01)) * 47))
    amp = f32(10 ** ((thr + over_db) / 20))
    coeff = lambda t: f32(1 - math.exp(-1 / (fs * f32(t))))
    rms, att, fast, slow = coeff(0.03), coeff(0.01), coeff(0.1), coeff(0.4)
    ms = g = 0.0
    slope = f32(1 - f32(1 / ratio))
    for _ in range(int(fs * seconds)):
        ms = f32(ms + f32(f32(f32(amp * amp) - ms) * rms))
        u = f32(f32(math.sqrt(f32(ms + f32(1e-12)))) + f32(1e-9))
        o = f32(max(f32(20 * f32(math.log10(u))), -100.0) - thr)
        t = f32(slope * o) if o > 4 else (f32(f32(slope * f32(f32(o + 4) * f32(o + 4))) / 16) if o > -4 else 0.0)
        if t > g:
            g = f32(g + f32(f32(t - g) * att))
        else:
            b = min(max(f32(f32(g - t) / 6), 0.0), 1.0)
            g = f32(g + f32(f32(fast + f32(f32(slow - fast) * b)) * f32(t - g)))
    return g

if __name__ == '__main__':
    fs = 48000.0
    d = design(1000, 6, f32(0.7), 'peak', fs)
    print('peak 1k +6 Q0.7 b', d['b'], 'a', d['a'])
    print('  H N S', d['HNS'], 'c', d['c'])
    for f in (1, 1000, 8000, 16000):
        print('  dB at %g: %.6f' % (f, d['db'](f)))
    print('  svf', svf(d['b'], d['a']))
    for kind, f0, g in (('low', 100, 6), ('high', 8000, -6)):
        d = design(f0, g, f32(0.71), kind, fs)
        print(kind, f0, g, ['%g: %.6f' % (f, d['db'](f)) for f in (1, 100, 1000, 8000, 16000)])
    d = design(1000, 18, f32(0.1), 'peak', fs)
    print('peak q0.1 +18 at fs/6, fs/3', d['db'](fs / 6), d['db'](fs / 3))
    thr = -3 - (40 * 0.01) * 47
    print('threshold at 40:', thr)
    # A steady level: the detector settles on the mean square, so over = level - threshold.
    print('GR at threshold %.6f, +10 dB %.6f, +10 dB limit %.6f' % (
        steady_gain_reduction(0, 2.618), steady_gain_reduction(10, 2.618),
        steady_gain_reduction(10, 10)))
    print('settled in float32: %.5f, %.5f, %.5f' % (
        settled_in_single_precision(0, 2.618), settled_in_single_precision(10, 2.618),
        settled_in_single_precision(10, 10.0)))
