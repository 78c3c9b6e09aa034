// Offers generated content as a file download through a hidden link, clicked once.

export function downloadGeneratedFile(name: string, content: string, type: string): void {
  const url = URL.createObjectURL(new Blob([content], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The download has taken the content by the next task; the address is no longer needed.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}
