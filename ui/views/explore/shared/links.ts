// Addresses the Line Explorer hands a line to, with the identifier encoded.
export const crossLabHref = (slot: 'a' | 'b', id: string) => `/cross-lab?${slot}=${encodeURIComponent(id)}`;
export const pedigreeHref = (id: string) => `/pedigree?line=${encodeURIComponent(id)}`;
export const lineProfileHref = (id: string) => `/lines?select=${encodeURIComponent(id)}`;
