import { Search } from 'lucide-react';
import type { FormEvent } from 'react';
import type { User } from '../../lib/types';

export interface StaffForm {
  name: string;
  email: string;
  password: string;
}

export const EMPTY_STAFF_FORM: StaffForm = { name: '', email: '', password: '' };

interface Props {
  form: StaffForm;
  loginPreview: string | null;
  /** Why the typed prefix gives no login, said before anything is sent. */
  loginProblem: string | null;
  staff: readonly User[];
  search: string;
  ownId: string | undefined;
  onFormChange: (form: StaffForm) => void;
  onSearchChange: (search: string) => void;
  /** A creation is on its way: "Add Staff" waits for it. */
  creating: boolean;
  onCreate: () => void;
  onDelete: (user: User) => void;
}

/** Users whose name or e-mail holds the search text, case aside. */
export function visibleStaff(staff: readonly User[], search: string): User[] {
  const needle = search.toLowerCase();
  return staff.filter(
    (u) => String(u.name ?? '').toLowerCase().includes(needle) || String(u.email ?? '').toLowerCase().includes(needle),
  );
}

export function StaffPanel(props: Props) {
  const { form } = props;
  const set = (key: keyof StaffForm) => (value: string) => props.onFormChange({ ...form, [key]: value });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onCreate();
  };
  return (
    <section className="space-y-6">
      <div className="card p-6">
        <h2 className="text-xl">Create Staff Account</h2>
        <form className="mt-4 flex flex-wrap items-end gap-4" onSubmit={submit}>
          <label className="min-w-40 flex-1">
            <span className="mb-1 block text-sm font-bold">Name</span>
            <input className="input" type="text" required placeholder="Staff Name" value={form.name} onChange={(e) => set('name')(e.target.value)} />
          </label>
          <label className="min-w-40 flex-1">
            <span className="mb-1 block text-sm font-bold">Username / Email Prefix</span>
            <input className="input" type="text" required placeholder="e.g. cashier" value={form.email} onChange={(e) => set('email')(e.target.value)} />
          </label>
          <label className="min-w-40 flex-1">
            <span className="mb-1 block text-sm font-bold">Password</span>
            <input className="input" type="password" required placeholder="******" value={form.password} onChange={(e) => set('password')(e.target.value)} />
          </label>
          <button type="submit" className="btn btn-primary" disabled={props.creating}>
            Add Staff
          </button>
        </form>
        {form.email !== '' && props.loginPreview !== null && (
          <p className="mt-3 text-sm text-secondary" data-testid="login-preview">
            Generated Login Email: <span className="font-bold text-accent underline">{props.loginPreview}</span>
          </p>
        )}
        {form.email !== '' && props.loginProblem !== null && (
          <p className="mt-3 text-sm font-semibold text-primary" data-testid="login-problem">
            {props.loginProblem}
          </p>
        )}
      </div>

      <label className="relative block max-w-md">
        <Search className="absolute top-1/2 left-4 -translate-y-1/2 text-secondary" size={18} />
        <input
          className="input pl-12"
          type="text"
          placeholder="Search staff by name or email..."
          value={props.search}
          onChange={(e) => props.onSearchChange(e.target.value)}
        />
      </label>

      <div className="card">
        <table className="w-full text-left">
          <thead className="bg-gray-50 text-xs tracking-widest text-secondary uppercase">
            <tr>
              <th className="p-4">Name</th>
              <th className="p-4">Email</th>
              <th className="p-4">Role</th>
              <th className="p-4">Actions</th>
            </tr>
          </thead>
          <tbody>
            {visibleStaff(props.staff, props.search).map((u) => (
              <tr key={u.id} className="border-t border-border" data-testid="staff-row">
                <td className="p-4 font-semibold break-words">{u.name}</td>
                <td className="p-4 break-all">{u.email}</td>
                <td className="p-4">
                  <span className={u.role === 'ADMIN' ? 'badge bg-amber-100 text-amber-700' : 'badge bg-blue-100 text-blue-700'}>
                    {u.role}
                  </span>
                </td>
                <td className="p-4">
                  {u.id !== props.ownId && (
                    <button type="button" className="font-bold text-primary hover:underline" onClick={() => props.onDelete(u)}>
                      Delete
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
