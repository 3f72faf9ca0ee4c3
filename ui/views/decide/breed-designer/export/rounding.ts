// Each trait's decimals by its code, for the figures an export writes.
import type { Trait } from '@/programme/traits';

export type DecimalsOf = (code: string) => number | undefined;

export function decimalsOfTraits(traits: readonly Pick<Trait, 'code' | 'decimals'>[]): DecimalsOf {
  const byCode = new Map<string, number>(traits.map((trait) => [trait.code, trait.decimals]));
  return (code) => byCode.get(code);
}
