// Offers a file to the breeder: a temporary link to a blob, which the browser and the host window both save.

const LINK_RELEASE_MS = 1000;

export function offerDownload(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  // Releasing at once can cancel the download before the browser has read the blob.
  setTimeout(() => {
    link.remove();
    URL.revokeObjectURL(url);
  }, LINK_RELEASE_MS);
}
