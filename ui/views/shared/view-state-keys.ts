// Keys of view state that one view hands to another through the page's view-state store.

/** Line identifiers Breed Designer takes as its pool (from a pasted list), or null for the whole eligible set. */
export const BREED_DESIGNER_POOL_IDS = 'breed-designer/pool-ids';
