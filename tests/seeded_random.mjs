// A seeded source of random choices for the test generators (mulberry32: small, fast and good enough
// to spread cases over a grammar), the same sequence for the same seed.
export function makeRandom(seed) {
    let state = seed >>> 0;
    const next = () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const int = (n) => Math.floor(next() * n);
    return {
        int,
        chance: (p) => next() < p,
        pick: (items) => items[int(items.length)],
        range: (low, high) => low + int(high - low + 1),
    };
}
