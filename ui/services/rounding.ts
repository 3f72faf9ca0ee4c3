// Figures written to files carry the decimals they are shown with, and stay numbers.

/**
 * The value rounded half away from zero to `decimals` places, never to "-0"; left as it is without `decimals`.
 * Anything but a finite number is null.
 */
export function roundTo(value: unknown, decimals: number | undefined): number | null {
  if (typeof value !== 'number' || !Number.isFinite(value)) return null;
  if (decimals === undefined) return value;
  // The nudge takes 1.005 (stored as 1.00499…) to 1.01, as it is written.
  const magnitude = Number((Math.abs(value) * (1 + Number.EPSILON)).toFixed(decimals));
  return magnitude === 0 ? 0 : Math.sign(value) * magnitude;
}
