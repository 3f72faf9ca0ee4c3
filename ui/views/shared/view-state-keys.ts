// Keys of view state that one view hands to another through the page's view-state store.

/** Line identifiers Breed Designer takes as its pool (from a pasted list), or null for the whole eligible set. */
export const BREED_DESIGNER_POOL_IDS = 'breed-designer/pool-ids';

/** The most lines Line Explorer hands to Breed Designer as its pool at once; its filter bar states the limit. */
export const BREED_DESIGNER_POOL_LIMIT = 1000;
