// Stands in for a screen that has not been built yet, and says so.
export default function Placeholder({ title }: { title: string }) {
  return (
    <div className="p-8">
      <h1 className="text-3xl text-accent">{title}</h1>
      <p className="mt-2 text-secondary">This screen is not available yet.</p>
    </div>
  );
}
